#pragma once

// Reading a whole file into memory, the one way the program and its tools do it.
#include <string>

namespace brenquil {

// The bytes of the file at `path`, read to its end: a file whose size the system reports as
// 0 (those under /proc) is read all the same. Throws EFOpenError when the file cannot be
// opened and EFReadError when reading it fails (a folder, a device error), each carrying the
// path and the system's reason; never returns part of a file.
std::string ReadFileBytes(const std::string& path);

}  // namespace brenquil
