#pragma once

// The text of an exception, for the message box that shows it.
#include <QString>
#include <exception>

namespace brenquil {

// Our own errors (base/error.h) are UTF-8 throughout. The archive library's messages carry
// text of two kinds: member names come out of an archive in the ANSI code page, while file
// names are in the file system's encoding; its native code says which its argument is. Any
// other exception (the system's, a stream's) reads as a file name does, so a path reads as it
// does on disk, whatever characters it holds.
QString ExceptionText(const std::exception& e);

}  // namespace brenquil
