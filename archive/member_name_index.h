#pragma once

// Positions of directory entries by name, so a lookup by a plain name (no wildcard) does
// not walk the whole directory. Keys follow the mask rules: compared without case (ASCII
// letters), one trailing separator and one trailing dot ignored, and every entry is found
// both by its whole name and by its file-name part.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brenquil {

class TArcDirArray;

class MemberNameIndex {
 public:
  // `identity` tells apart the directory states the index may be asked about; an index
  // built for another identity must not be used.
  struct Identity {
    const void* directory = nullptr;
    int count = 0;
    std::int64_t dirStart = 0;
    bool operator==(const Identity&) const = default;
  };

  MemberNameIndex(const TArcDirArray& dir, Identity identity);
  const Identity& identity() const { return identity_; }

  // Whether a (prepared) mask is a plain name the index can answer.
  static bool Answers(std::string_view mask);
  // Entries whose name matches the plain-name mask, in directory order.
  const std::vector<int>& Candidates(std::string_view mask) const;

 private:
  Identity identity_;
  std::unordered_map<std::string, std::vector<int>> positions_;
};

}  // namespace brenquil
