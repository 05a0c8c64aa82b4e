#pragma once

// Python's zipfile, unzip and 7z on a ZIP file, through zip_readers.py.
#include <cstdio>
#include <string>

#include "tests/archive/temp_folder.h"

namespace brenquil::test {

// What the readers print (zip_readers.py): one "M" line per member, "FAIL" lines for faults.
inline std::string ReadersSay(const std::string& path) {
  if (!HaveTool("python3")) return "SKIP";
  const std::string command =
      "python3 '" + std::string(BRENQUIL_TEST_DATA) + "/archive/zip_readers.py' '" + path + "' 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "FAIL popen";
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  std::string kept;  // a reader that is not installed is no fault
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (line.rfind("SKIP ", 0) != 0) kept += line;
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return kept;
}

}  // namespace brenquil::test
