#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive/read_file.h"
#include "tests/support_source_tree.h"

namespace brenquil::test {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that is not there fails the test instead of reading as empty.
inline std::string ReadFile(const std::string& path) { return ReadFileBytes(path); }

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace brenquil::test
