#include "book/core/toc.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/block_codec.h"
#include "book/core/book_errors.h"
#include "book/core/split_field.h"
#include "book/core/text_util.h"

namespace brenquil {
namespace {

// 1-based column `from` and `width` characters of the line, as far as the line goes.
std::string columns(std::string_view line, std::size_t from, std::size_t width) {
  if (from - 1 >= line.size()) return {};
  return std::string(line.substr(from - 1, width));
}

std::string fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

const std::string& StTxt::line(std::size_t i) const {
  static const std::string empty;
  return i < lines.size() ? lines[i] : empty;
}

StTxt ParseStTxt(std::string_view text) { return StTxt{SplitLines(text)}; }

StTxt ParseStTxt(std::string_view text, std::size_t count) {
  // The lines break as SplitLines breaks them: CR LF, CR or LF.
  StTxt st;
  for (std::size_t at = 0; at < text.size() && st.lines.size() < count;) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    st.lines.emplace_back(text.substr(at, end - at));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return st;
}

std::size_t FirstTocLine(int version) { return version < kTocLine12Version ? 1 : 12; }

namespace {
// The number in the two columns from 1-based `from`, as far as the line goes. Two digits, as
// nearly every entry has, are read here; anything else goes through ParseInt, which decides
// what else counts (blanks before, a sign, hexadecimal).
int twoColumnNumber(std::string_view line, std::size_t from) {
  const std::size_t at = from - 1;
  if (line.size() >= at + 2) {
    const unsigned tens = static_cast<unsigned char>(line[at]) - '0';
    const unsigned ones = static_cast<unsigned char>(line[at + 1]) - '0';
    if (ones <= 9) {
      if (tens <= 9) return static_cast<int>(tens * 10 + ones);
      if (line[at] == ' ') return static_cast<int>(ones);
    }
  }
  const std::string_view text = at < line.size() ? line.substr(at, 2) : std::string_view();
  const auto n = ParseInt(text);
  if (!n) throw EBookFormatError("'" + std::string(text) + "' is not a valid integer value");
  return *n;
}
}  // namespace

int TocEntryLevel(std::string_view line) { return twoColumnNumber(line, 19); }

int TocEntryNumber(std::string_view line) { return twoColumnNumber(line, 21); }

NoteNodeData ParseTocEntry(std::string_view line) {
  NoteNodeData d;
  d.NoteId = columns(line, 1, 18);
  d.Column21Number = TocEntryNumber(line);
  d.LockFlags = columns(line, 23, 8);
  d.Column31Text = columns(line, 31, 7);
  d.Column38Text = columns(line, 38, 14);
  d.Column52Text = columns(line, 52, 8);
  d.Column60Text = columns(line, 60, 18);
  d.IconKind = columns(line, 78, 2);
  d.Title = line.size() >= 80 ? std::string(line.substr(79)) : std::string();
  return d;
}

namespace {
constexpr std::size_t kPiece = 64 << 10;  // unpacked in about 0.1 ms
constexpr int kPackLevel = 1;             // the fast one: the whole text is packed while the book opens
// Pieces waiting for the packing thread before the caller packs one itself: 1 MiB of text.
constexpr std::size_t kBacklog = 16;
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

template <class T>
void trim(std::vector<T, LargePageAllocator<T>>& v) {
  if (v.capacity() * sizeof(T) < LargePageAllocator<T>::kLargeBytes) v.shrink_to_fit();
}

std::string packPiece(std::string_view piece) {
  std::string packed = ZLIBCompressBuf(piece, kPackLevel);
  packed.shrink_to_fit();  // the coder's room is the worst case, several times what it wrote
  return packed;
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

// Deflates pieces on a thread of its own. Pieces come in with their place in the index and
// go out, packed, in any order.
class TocIndexBuilder::Packer {
 public:
  Packer() : thread_([this] { run(); }) {}
  ~Packer() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;  // pieces still queued are dropped: the index is not wanted any more
    }
    wake_.notify_all();
    thread_.join();
  }

  // Queues `piece` as piece number `slot`; false when the thread is too far behind.
  bool offer(std::size_t slot, std::string_view piece) {
    std::string raw;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.size() >= kBacklog) return false;
      if (!spare_.empty()) {
        raw = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    raw.assign(piece);
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back({slot, std::move(raw)});
    }
    wake_.notify_one();
    return true;
  }

  // Waits for every queued piece; the packed ones by their slots.
  std::vector<std::pair<std::size_t, std::string>> drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
    if (error_) std::rethrow_exception(error_);
    return std::move(done_);
  }

 private:
  struct Job {
    std::size_t slot;
    std::string raw;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      std::string packed;
      std::exception_ptr error;
      try {
        packed = packPiece(job.raw);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      busy_ = false;
      if (error && !error_) error_ = error;
      done_.emplace_back(job.slot, std::move(packed));
      spare_.push_back(std::move(job.raw));
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  std::vector<std::string> spare_;  // buffers of packed jobs, for the next pieces
  std::vector<std::pair<std::size_t, std::string>> done_;
  std::exception_ptr error_;
  bool busy_ = false, closing_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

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
    } catch (const EBookFormatError& e) {
      firstLineError_ = e.what();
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
      throw EBookFormatError("The table of contents is too large");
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
  } catch (const EBookFormatError& e) {
    x.error_ = e.what();
    stopped_ = true;
    return;
  }
  if (line[22] == '1') x.lockedEntries_.push_back(static_cast<std::uint32_t>(x.lineStart_.size()));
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
        packer_ = std::make_unique<Packer>();
      } catch (const std::system_error&) {
        packerRefused_ = true;  // no thread to be had: every piece is packed here
      }
    }
    if (last || !packer_ || !packer_->offer(slot, piece)) index_.pieces_.back().packed = packPiece(piece);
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
  if (lines_ <= first_) throw EBookFormatError("The table of contents has too few lines");
  if (firstLineError_) throw EBookFormatError(*firstLineError_);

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
    if (!plain) throw EBookFormatError("The table of contents cannot be read back");  // our own bytes: not expected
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

std::string FormatTocEntry(const NoteNodeData& d, int level) {
  char numbers[8];
  std::snprintf(numbers, sizeof numbers, "%02d%02d", level % 100, d.Column21Number % 100);
  return fit(d.NoteId, 18) + numbers + fit(d.LockFlags, 8) + fit(d.Column31Text, 7) + fit(d.Column38Text, 14) +
         fit(d.Column52Text, 8) + fit(d.Column60Text, 18) + fit(d.IconKind, 2) + d.Title;
}

namespace {
int imageIndex(bool locked, char kind, bool hasChildren, bool expanded, bool selected) {
  if (locked) return 8;
  switch (kind) {
    case '1': return hasChildren ? 13 : 7;
    case '2': return hasChildren ? 12 : 11;
    case '4': return hasChildren ? 14 : 10;
    default:
      if (hasChildren) return expanded ? 5 : 6;
      return selected ? 9 : 4;
  }
}
}  // namespace

int TocImageIndex(const NoteNodeData& d, bool hasChildren, bool expanded, bool selected) {
  return imageIndex(d.locked(), d.IconKind.empty() ? ' ' : d.IconKind.front(), hasChildren, expanded, selected);
}

int TocImageIndex(const TocEntry& e, bool hasChildren, bool expanded, bool selected) {
  return imageIndex(e.locked(), e.line()[77], hasChildren, expanded, selected);
}

BookWindowSettings ParseSettingsLine(std::string_view line) {
  BookWindowSettings s;
  const std::string title = SplitField(line, kSettingsSeparator, 1);
  if (!title.empty()) s.title = title;
  const int list = ParseInt(SplitField(line, kSettingsSeparator, 2)).value_or(-99);
  if (list == 0) s.listWidth = 1;
  else if (list >= 1) s.listWidth = list;
  const int width = ParseInt(SplitField(line, kSettingsSeparator, 3)).value_or(-99);
  if (width > 100) s.windowWidth = width;
  return s;
}

}  // namespace brenquil
