#include "book/core/toc_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "archive/block_codec.h"
#include "base/error.h"
#include "book/core/toc_packer.h"

namespace brenquil {

namespace {
constexpr std::size_t kPiece = 64 << 10;  // unpacked in about 0.1 ms
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

template <class T>
void trim(std::vector<T, LargePageAllocator<T>>& v) {
  if (v.capacity() * sizeof(T) < LargePageAllocator<T>::kLargeBytes) v.shrink_to_fit();
}

// The first `c` at or after text offset `at` among the open bytes (which start at text offset
// `openStart`), or kNone. `next` is the hit of the last search and `clear` the offset up to
// which the last search found none, so that no byte is searched twice.
std::uint64_t findFrom(std::string_view open, std::uint64_t openStart, char c, std::uint64_t at, std::uint64_t& next,
                       std::uint64_t& clear) {
  if (next != kNone && next >= at) return next;
  const std::uint64_t end = openStart + open.size();
  const std::uint64_t from = std::max(at, clear);
  if (from < end) {
    const char* begin = open.data() + (from - openStart);
    if (const void* hit = std::memchr(begin, c, static_cast<std::size_t>(end - from)))
      return next = openStart + static_cast<std::uint64_t>(static_cast<const char*>(hit) - open.data());
  }
  clear = end;
  return next = kNone;
}
}  // namespace

TocIndexBuilder::TocIndexBuilder(std::size_t first, std::size_t headLines)
    : first_(first), headLines_(headLines), nextCr_(kNone), nextLf_(kNone) {}

TocIndexBuilder::~TocIndexBuilder() = default;

void TocIndexBuilder::add(std::string_view bytes) {
  open_.append(bytes);
  scan();
  // What is packed leaves the open bytes; the line not yet ended stays.
  open_.erase(0, packed_);
  openStart_ += packed_;
  scanned_ -= packed_;
  lineBegin_ -= packed_;
  packed_ = 0;
}

// The first CR or LF at or after `from` in the open bytes, or npos.
std::size_t TocIndexBuilder::nextBreak(std::size_t from) {
  const std::uint64_t at = openStart_ + from;
  const std::uint64_t cr = findFrom(open_, openStart_, '\r', at, nextCr_, crClear_);
  const std::uint64_t lf = findFrom(open_, openStart_, '\n', at, nextLf_, lfClear_);
  const std::uint64_t hit = std::min(cr, lf);
  return hit == kNone ? std::string::npos : static_cast<std::size_t>(hit - openStart_);
}

// Lines break as SplitLines breaks them: CR LF, CR or LF; the last needs no break.
void TocIndexBuilder::scan() {
  while (scanned_ < open_.size()) {
    if (afterCr_) {
      afterCr_ = false;
      if (open_[scanned_] == '\n') {
        lineBegin_ = ++scanned_;
        continue;
      }
    }
    const std::size_t end = nextBreak(scanned_);
    if (end == std::string::npos) {
      scanned_ = open_.size();
      return;
    }
    takeLine(std::string_view(open_).substr(lineBegin_, end - lineBegin_), openStart_ + lineBegin_);
    afterCr_ = open_[end] == '\r';
    lineBegin_ = scanned_ = end + 1;
    if (lineBegin_ - packed_ >= kPiece) packUpTo(lineBegin_);
  }
}

void TocIndexBuilder::takeLine(std::string_view line, std::uint64_t start) {
  const std::size_t n = lines_++;
  if (n < headLines_) head_.emplace_back(line);
  if (n < first_ || stopped_) return;
  if (n == first_) {
    try {
      base_ = TocEntryLevel(line);
    } catch (const Error& e) {
      firstLineError_ = e;
      stopped_ = true;
      return;
    }
    if (base_ > 0) base_ = -base_;
  }
  if (line.size() < kTocEntryMinLength) return;
  TocIndex& x = index_;
  const auto depthOf = [&](int node) { return node < 0 ? 0 : int{x.depth_[static_cast<std::size_t>(node)]}; };
  try {
    if (start > std::numeric_limits<std::uint32_t>::max())
      throw Error(ErrorKind::BookFormat, "The table of contents is too large");
    int level = TocEntryLevel(line) + base_;
    if (level < 0) level = 0;
    if (level == 0) {
      parent_ = -1;
    } else if (level == previousLevel_ + 1) {
      parent_ = previousNode_;
    } else if (level < previousLevel_) {
      while (parent_ >= 0 && depthOf(parent_) >= level) parent_ = x.parent_[static_cast<std::size_t>(parent_)];
    }
    previousLevel_ = level;
    TocEntryNumber(line);  // a record that could not be made ends the table here
  } catch (const Error& e) {
    x.error_ = e;
    stopped_ = true;
    return;
  }
  if (line[kTocLockFlags.offset] == '1') x.lockedEntries_.push_back(static_cast<std::uint32_t>(x.lineStart_.size()));
  x.lineStart_.push_back(static_cast<std::uint32_t>(start));
  x.parent_.push_back(parent_);
  x.depth_.push_back(static_cast<std::uint8_t>(parent_ < 0 ? 0 : depthOf(parent_) + 1));
  previousNode_ = static_cast<int>(x.lineStart_.size()) - 1;
}

// Packs the open bytes up to `end`, where a line starts, so that no line is split between
// pieces: on the packing thread once there is more than one piece, here when it is behind,
// and the last piece here too, as the caller would only wait for it.
void TocIndexBuilder::packUpTo(std::size_t end, bool last) {
  if (end <= packed_) return;
  const std::uint64_t start = openStart_ + packed_;
  // Pieces past the last entry are not kept: nothing reads them.
  if (!stopped_ || (!index_.lineStart_.empty() && index_.lineStart_.back() >= start)) {
    const std::string_view piece = std::string_view(open_).substr(packed_, end - packed_);
    const std::size_t slot = index_.pieces_.size();
    index_.pieces_.push_back({static_cast<std::uint32_t>(std::min<std::uint64_t>(start, UINT32_MAX)),
                              static_cast<std::uint32_t>(piece.size()), std::string()});
    if (!packer_ && !packerRefused_ && !last && slot >= 1) {
      try {
        packer_ = std::make_unique<TocPiecePacker>();
      } catch (const std::system_error&) {
        packerRefused_ = true;  // no thread to be had: every piece is packed here
      }
    }
    if (last || !packer_ || !packer_->offer(slot, piece)) index_.pieces_.back().packed = PackTocPiece(piece);
  }
  packed_ = end;
}

TocIndex TocIndexBuilder::finish() {
  if (lineBegin_ < open_.size()) {
    takeLine(std::string_view(open_).substr(lineBegin_), openStart_ + lineBegin_);
    lineBegin_ = open_.size();
  }
  packUpTo(open_.size(), true);
  open_ = std::string();
  if (packer_) {
    for (auto& [slot, packed] : packer_->drain()) index_.pieces_[slot].packed = std::move(packed);
    packer_.reset();
  }
  if (lines_ <= first_) throw Error(ErrorKind::BookFormat, "The table of contents has too few lines");
  if (firstLineError_) throw *firstLineError_;

  // The children of every node in one array, grouped by parent (slot = parent + 1) in display
  // order: count per slot two ahead, sum up, then each placement moves its slot's cursor on, so
  // that childAt_[slot] ends as the slot's start.
  TocIndex& x = index_;
  const std::size_t n = x.size();
  x.childAt_.assign(n + 3, 0);
  for (const std::int32_t p : x.parent_) ++x.childAt_[static_cast<std::size_t>(p) + 3];
  for (std::size_t s = 1; s < x.childAt_.size(); ++s) x.childAt_[s] += x.childAt_[s - 1];
  x.children_.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    x.children_[x.childAt_[static_cast<std::size_t>(x.parent_[i]) + 2]++] = static_cast<std::int32_t>(i);
  x.childAt_.pop_back();
  // Room never touched in a mapped array takes no memory; only heap arrays are cut to size.
  trim(x.lineStart_);
  trim(x.parent_);
  trim(x.depth_);
  x.pieces_.shrink_to_fit();
  return std::move(index_);
}

TocIndex::TocIndex(std::string_view text, std::size_t first) {
  TocIndexBuilder builder(first, 0);
  builder.add(text);
  *this = builder.finish();
}

const std::string& TocIndex::unpacked(std::size_t piece) const {
  if (unpackedPiece_ != piece) {
    const Piece& p = pieces_[piece];
    auto plain = ZLIBDecompressBuf(p.packed, p.size);
    if (!plain) throw Error(ErrorKind::BookFormat, "The table of contents cannot be read back");  // our own bytes: not expected
    unpacked_ = std::move(*plain);
    unpackedPiece_ = piece;
  }
  return unpacked_;
}

std::string TocIndex::line(std::size_t entry) const {
  const std::uint32_t start = lineStart_[entry];
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), start,
                                      [](std::uint32_t at, const Piece& p) { return at < p.start; });
  const auto piece = static_cast<std::size_t>(after - pieces_.begin()) - 1;
  const std::string_view text = unpacked(piece);
  const std::size_t from = start - pieces_[piece].start;
  const std::size_t end = text.find_first_of("\r\n", from);
  return std::string(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

std::size_t TocIndex::packedBytes() const {
  std::size_t bytes = 0;
  for (const Piece& p : pieces_) bytes += p.packed.size();
  return bytes;
}

NoteNodeData TocIndex::record(std::size_t i) const { return ParseTocEntry(line(i)); }

std::span<const std::int32_t> TocIndex::children(int node) const {
  const auto slot = static_cast<std::size_t>(node + 1);
  if (slot + 1 >= childAt_.size()) return {};
  return {children_.data() + childAt_[slot], childAt_[slot + 1] - childAt_[slot]};
}

int TocIndex::row(std::size_t entry) const {
  const auto siblings = children(parent_[entry]);
  return static_cast<int>(std::lower_bound(siblings.begin(), siblings.end(), static_cast<std::int32_t>(entry)) -
                          siblings.begin());
}

TocBuild BuildToc(const std::vector<std::string>& lines, std::size_t first) {
  // One set of rules: the lines joined, each with its break, and indexed as the reader does.
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 1;
  std::string text;
  text.reserve(bytes);
  for (const std::string& line : lines) (text += line) += '\n';
  const TocIndex index(text, first);
  TocBuild build;
  build.nodes.reserve(index.size());
  for (std::size_t i = 0; i < index.size(); ++i)
    build.nodes.push_back({index.record(i), index.parent(i), index.depth(i)});
  build.error = index.error();
  return build;
}

}  // namespace brenquil
