#pragma once

// The looks compiled into the reader: the frame pictures and border sizes of the default
// scheme, which the window is built with, and of the dark frame of the dark reading mode, both
// drawn at build time.
#include <QByteArray>
#include <string>

namespace brenquil {

enum class BuiltinLook { Default, Dark };

// The bytes of the picture member `member` ("ExeICO", "ExeTL", ...) of a built-in look: the
// icon and the twelve frame pictures. Empty for any other name.
QByteArray BuiltinSkinPicture(const char* member, BuiltinLook look = BuiltinLook::Default);

// A built-in look's twelve sizes, as settings text with the keys of a scheme's "Window"
// section. Both looks have the same sizes.
std::string BuiltinSkinSizes(BuiltinLook look = BuiltinLook::Default);

}  // namespace brenquil
