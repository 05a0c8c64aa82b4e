/*
 * Creates a uniquely named folder under the system temp directory on construction and deletes it
 * recursively on destruction. Reads and writes take paths relative to that folder, and writes
 * create any missing parent folders first. Copying is deleted, so only one object ever removes the
 * folder.
 */
#pragma once

// A private folder for one test, removed with everything in it afterwards; book sources and
// archives are written into it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace brenquil::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenquil-testXXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the string's own mutable buffer is
    // passed.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Called with no name, it gives the folder itself.
  std::string path(const std::string& name = {}) const { return name.empty() ? path_ : path_ + "/" + name; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  void write(const std::string& rel, const std::string& content) const {
    const std::filesystem::path p = std::filesystem::path(path_) / rel;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before any
    // later read.
    std::ofstream(p, std::ios::binary) << content;
  }
  void writeAll(const std::map<std::string, std::string>& files) const {
    for (const auto& [rel, content] : files) write(rel, content);
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(path_ + "/" + rel, std::ios::binary);
    // A missing file leaves the stream failed, and an empty string is returned.
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string path_;
};

}  // namespace brenquil::test
