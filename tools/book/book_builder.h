#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/book/book_source.h"

namespace brenquil {
class TStream;
}

namespace brenquil::tool {

inline constexpr int kBuiltBookVersion = 310;

struct BuildOptions {
  bool searchIndex = true;  // write the member kSearchIndexMember (docs/search.md)
  // Threads building notes at once; 0: the archive's block thread count (every core unless
  // set otherwise). The book holds the same members in the same order however many there are.
  unsigned threads = 0;
  // Called on the calling thread after each entry of the outline is built, in outline order: entries done, entries in all, bytes of
  // the notes built so far.
  std::function<void(std::size_t, std::size_t, std::size_t)> progress;
};

struct BuiltBook {
  std::string bytes;  // the book archive (.bbg), when built in memory
  std::uint64_t size = 0;  // of the book archive
  std::size_t entries = 0;
  std::size_t indexSize = 0;        // the search index's database, in bytes; 0 without one
  std::size_t indexStoredSize = 0;  // the same as stored in the book (deflated and encrypted)
  // "file:line: problem" for what the book shows but probably should not: Markdown link
  // syntax that stayed text; and for what the build ignores: unknown settings.
  std::vector<std::string> warnings;
  std::size_t notes = 0;        // note files, pop-up notes included, each counted once
  std::size_t pictures = 0;     // pictures in the notes' text, each time it is built
  std::size_t attachments = 0;  // attachments carried by the notes
};

// The compression mode of the search index member: deflated while small; stored (still
// enciphered) when inflating it would cost the reader more than a few milliseconds at the first
// search: tens of megabytes inflate in well over 100 ms, where deciphering takes 20.
inline constexpr std::size_t kDeflatedIndexLimit = 4u << 20;
inline unsigned IndexCompressionMode(std::size_t indexSize) { return indexSize <= kDeflatedIndexLimit ? 1 : 0; }

// Builds the book archive from its source; throws Error (ErrorKind::Source) naming the file
// and line of every problem (an unresolved link, a title the code page cannot hold, a missing file).
BuiltBook BuildBook(const BookSource& source, const BuildOptions& options = {});
// The same, written into `out` (empty); `bytes` stays empty.
BuiltBook BuildBook(const BookSource& source, TStream& out, const BuildOptions& options = {});

}  // namespace brenquil::tool
