#pragma once

// Positions of directory entries by name, so a lookup by a plain name (no wildcard) does
// not walk the whole directory. Keys follow the mask rules: compared without case (as
// SameTextAnsi does), one trailing separator and one trailing dot ignored, and every entry
// is found both by its whole name and by its file-name part. Keys are kept as hashes: a
// candidate is a position whose key hashes alike, and the caller still matches its name.
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace brenquil {

class TArcDirArray;

class MemberNameIndex {
 public:
  // What tells apart the directory states the index may be asked about; an index built
  // for another identity must not be used.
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
  // Positions that may match the plain-name mask, in directory order; every entry that
  // does match is among them.
  std::vector<int> Candidates(std::string_view mask) const;

 private:
  Identity identity_;
  std::vector<std::pair<std::uint32_t, int>> keys_;  // (hash of key, position), sorted
};

}  // namespace brenquil
