#pragma once

// The look the window is built with: the frame pictures and border sizes of the default
// scheme, drawn at build time and compiled into the reader.
#include <QByteArray>
#include <string>

namespace brenquil {

// The bytes of the default scheme's picture member `member` ("ExeICO", "ExeTL", ...): the icon
// and the twelve frame pictures. Empty for any other name.
QByteArray BuiltinSkinPicture(const char* member);

// The default scheme's twelve sizes, as settings text with the keys of a scheme's "Window"
// section.
std::string BuiltinSkinSizes();

}  // namespace brenquil
