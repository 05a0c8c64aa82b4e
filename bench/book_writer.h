#pragma once

// Writes large books for the benchmarks straight into the container layout, member after
// member into a stream. The archive component's own adding keeps every name unique by
// comparing it with every earlier one, which is fine for real books and far too slow for
// 100,000 entries built in a benchmark run.
#include <cstdint>
#include <string>
#include <vector>

namespace brenquil {
class TStream;
}

namespace brenquil::bench {

struct BenchMember {
  std::string name;            // ANSI
  const std::string* content;  // members sharing content are encoded once
  int mode = 1;                // compression mode: 1 deflates, 0 stores the blocks as they are
};

// Every member encrypted with `password` (AES-128, deflated in mode 1 unless the member says
// otherwise), names enciphered, Zip64 end
// records when the count needs them; `comment` is the archive comment. The archive starts
// at `out`'s current position, which its offsets count from (a book behind a program).
void WriteBookArchive(TStream& out, const std::string& comment, const std::string& password,
                      const std::vector<BenchMember>& members);

// The entry lines of "[st].txt" for a book of `entries` entries three levels deep, each ending
// in CR LF, with titles of Chinese and English words in code page 936. Each line keeps the
// first 79 columns of `lineTemplate` (an entry line) with the note id of entry n from
// `noteId` and the entry's level. The first top-level entry holds a chapter of 100,000
// sections and one of 1,000; every other top-level entry holds 100 chapters of 999 sections
// each, until `entries` are made.
std::string ThreeLevelTocLines(const std::string& lineTemplate, std::size_t entries,
                               std::string (*noteId)(std::size_t));

}  // namespace brenquil::bench
