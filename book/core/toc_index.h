#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/large_pages.h"
#include "archive/stream.h"
#include "base/error.h"
#include "book/core/toc_entry.h"

namespace brenquil {

class TocPiecePacker;

// A table-of-contents entry placed in the tree.
struct TocNode {
  NoteNodeData data;
  int parent = -1;  // index of the parent node, -1 at the top level
  int depth = 0;
};

// The table of contents as an index over its text: where each entry's line starts, its
// parent, its depth and the children of every node, 17 bytes an entry, and the text itself
// kept deflated in pieces of about 64 KiB. Lines and records are made when asked for, so a
// book of a million entries costs this index and its packed text, not a million records of
// nine strings. The tree is the one BuildToc makes, by the same rules. Not for use from two
// threads at once: the piece read last is kept unpacked.
class TocIndex {
 public:
  TocIndex() = default;
  // `text` is all of "[st].txt"; entries are read from line `first` on (0-based). Throws as
  // BuildToc; an error further on keeps the entries before it and is told by error().
  TocIndex(std::string_view text, std::size_t first);

  std::size_t size() const { return lineStart_.size(); }
  bool empty() const { return lineStart_.empty(); }
  const std::optional<Error>& error() const { return error_; }

  std::string line(std::size_t entry) const;
  TocEntry entry(std::size_t i) const { return TocEntry(line(i)); }
  NoteNodeData record(std::size_t i) const;
  int parent(std::size_t i) const { return parent_[i]; }
  int depth(std::size_t i) const { return depth_[i]; }
  // The entries right under `node` (-1: the top level), in display order.
  std::span<const std::int32_t> children(int node) const;
  // The place of `entry` among its parent's children.
  int row(std::size_t entry) const;
  // The locked entries (LockFlags starting with "1"), in display order: few in any book, so
  // what depends on locks is worked out without reading every line.
  const std::vector<std::uint32_t>& lockedEntries() const { return lockedEntries_; }
  // The bytes the packed text takes.
  std::size_t packedBytes() const;

 private:
  friend class TocIndexBuilder;
  struct Piece {
    std::uint32_t start = 0;  // of its first byte in the text
    std::uint32_t size = 0;   // unpacked
    std::string packed;
  };
  const std::string& unpacked(std::size_t piece) const;

  // The arrays of a large table are mapped in large pages: a first touch of a small page costs
  // more than the work of the entries on it.
  template <class T>
  using Array = std::vector<T, LargePageAllocator<T>>;

  std::vector<Piece> pieces_;
  Array<std::uint32_t> lineStart_;
  Array<std::int32_t> parent_;
  Array<std::uint8_t> depth_;      // at most the entry's level, which is below 100
  Array<std::uint32_t> childAt_;   // node + 1 -> its first child in children_; one more at the end
  Array<std::int32_t> children_;   // every entry once, grouped by parent
  std::vector<std::uint32_t> lockedEntries_;
  std::optional<Error> error_;
  mutable std::size_t unpackedPiece_ = SIZE_MAX;
  mutable std::string unpacked_;
};

// Makes a TocIndex from the bytes of "[st].txt" as they arrive, so that the text is never
// held whole: complete lines are indexed at once and packed a piece at a time. Once the text
// runs past a piece, the pieces are deflated on a thread of the builder's own while the
// caller goes on with the next bytes; when that thread falls behind by a few pieces, the
// caller packs the next one itself, so the unpacked backlog stays small.
class TocIndexBuilder {
 public:
  // Entries from line `first` on; the first `headLines` lines are kept as they are.
  TocIndexBuilder(std::size_t first, std::size_t headLines);
  ~TocIndexBuilder();
  TocIndexBuilder(const TocIndexBuilder&) = delete;
  TocIndexBuilder& operator=(const TocIndexBuilder&) = delete;
  void add(std::string_view bytes);
  // The first lines, as ParseStTxt(text, headLines) gives them once every byte is added.
  const std::vector<std::string>& head() const { return head_; }
  // Throws Error (ErrorKind::BookFormat) as BuildToc does when there is no line `first` or its level is
  // not an integer.
  TocIndex finish();

 private:
  void scan();
  std::size_t nextBreak(std::size_t from);
  void takeLine(std::string_view line, std::uint64_t start);
  void packUpTo(std::size_t end, bool last = false);

  TocIndex index_;
  std::size_t first_, headLines_;
  std::vector<std::string> head_;
  std::string open_;               // bytes not yet packed, from a line's start
  std::uint64_t openStart_ = 0;    // where open_ starts in the text
  std::size_t packed_ = 0;         // of open_, packed into pieces
  std::size_t scanned_ = 0;        // of open_, searched for breaks
  std::size_t lineBegin_ = 0;      // in open_, of the line not yet ended
  // The next CR and LF at or after the scan, as offsets in the text; kNone when the open
  // bytes up to *Clear_ have none. Each byte is searched once for each, whatever the breaks.
  std::uint64_t nextCr_ = 0, nextLf_ = 0, crClear_ = 0, lfClear_ = 0;
  bool afterCr_ = false;           // an LF next belongs to the CR before it
  std::size_t lines_ = 0;
  std::optional<Error> firstLineError_;
  bool stopped_ = false;
  int base_ = 0, previousLevel_ = 0, previousNode_ = -1, parent_ = -1;
  std::unique_ptr<TocPiecePacker> packer_;  // made at the second piece
  bool packerRefused_ = false;      // the system gave no thread for it
};

// A stream that "[st].txt" is extracted into: each block goes into the builder as it comes,
// so that the text of a large outline is never held whole, nor as a line per entry.
class TocIndexStream : public TStream {
 public:
  explicit TocIndexStream(TocIndexBuilder& builder) : builder_(builder) {}
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* buffer, std::size_t count) override {
    builder_.add(std::string_view(static_cast<const char*>(buffer), count));
    written_ += static_cast<std::int64_t>(count);
    return count;
  }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return written_; }
  std::int64_t Size() override { return written_; }
  void SetSize(std::int64_t) override {}

 private:
  TocIndexBuilder& builder_;
  std::int64_t written_ = 0;
};

struct TocBuild {
  std::vector<TocNode> nodes;         // in display order; the entries before any error
  std::optional<Error> error;         // why building stopped early
};

// Builds the tree from the lines from `first` on: lines shorter than 80 characters are skipped;
// levels are made relative to the first entry; a level one deeper than the previous entry nests
// under it, a shallower one climbs back, any other keeps the current parent. Throws
// Error (ErrorKind::BookFormat) when there is no line `first` or its level is not an integer. Every record
// is made: for tools that walk them all; the reader keeps a TocIndex.
TocBuild BuildToc(const std::vector<std::string>& lines, std::size_t first);

}  // namespace brenquil
