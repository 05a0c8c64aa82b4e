#pragma once

#include <string>

namespace brenquil::tool {

// A scheme file from a folder: pictures named after the members ("ExeICO.jpg" ... "ExeTxtBJ.jpg")
// and "sizes.ini" with the twelve size keys in section [Window] (missing keys keep the design
// sizes). Returns the archive bytes; throws Error (ErrorKind::Source) for a bad sizes file or
// a picture that is not JPEG.
std::string BuildSchemeArchive(const std::string& folder, const std::string& nameUtf8);

}  // namespace brenquil::tool
