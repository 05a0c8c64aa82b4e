#include "archive/internal/dir_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/ansi_case.h"
#include "archive/arc_exception.h"
#include "archive/internal/le.h"
#include "archive/name_codec.h"
#include "archive/stream.h"

namespace brenquil {
namespace {

constexpr std::int64_t kEndSearchWindow = 0x10040;
constexpr std::size_t kStubSearchWindow = 10000;

// The bytes of [position, position + length) of the stream; a short read is a stream error.
std::vector<std::uint8_t> readAt(TStream& stream, std::int64_t position, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  stream.SetPosition(position);
  stream.ReadBuffer(bytes.data(), length);
  return bytes;
}

// The directory's records read a window at a time: a million entries are some 70 MB of
// records, which need not be held whole while the entries are made from them.
class RecordReader {
 public:
  RecordReader(TStream& stream, std::int64_t start) : stream_(stream), next_(start), end_(stream.Size()) {}

  // The next `n` bytes, valid until the next call; records running past the end of the stream
  // are a read error.
  const std::uint8_t* take(std::size_t n) {
    if (n > have_ - at_) fill(n);
    const std::uint8_t* p = buffer_.data() + at_;
    at_ += n;
    consumed_ += n;
    return p;
  }
  std::uint64_t consumed() const { return consumed_; }

 private:
  static constexpr std::size_t kWindow = 4u << 20;

  void fill(std::size_t n) {
    const std::size_t left = have_ - at_;
    if (left > 0) std::memmove(buffer_.data(), buffer_.data() + at_, left);
    at_ = 0;
    have_ = left;
    const auto inStream = static_cast<std::uint64_t>(std::max<std::int64_t>(end_ - next_, 0));
    if (n - left > inStream) throw EReadError();
    const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, kWindow) - left, inStream));
    if (buffer_.size() < left + more) buffer_.resize(left + more);
    stream_.SetPosition(next_);
    stream_.ReadBuffer(buffer_.data() + left, more);
    next_ += static_cast<std::int64_t>(more);
    have_ += more;
  }

  TStream& stream_;
  std::int64_t next_, end_;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0, have_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace

bool NameIsEnciphered(const TArcZipCentralDir& header, bool nativeFamily) {
  return (header.flags & kFlagEncrypted) != 0 && (nativeFamily || header.versionNeeded == version::kNative);
}

TArcDirManager::TArcDirManager(TStream& stream, bool oemFileNames, bool /*create*/)
    : stream_(&stream), oemFileNames_(oemFileNames) {
  InitCentralDirEnd();
}

void TArcDirManager::InitCentralDirEnd() {
  dir_.Clear();
  endRecord_ = TArcZipCentralDirEnd{};
  endRecord_.signature = sig::kNativeEnd;
}

bool TArcDirManager::IsEncrypted() const { return dir_.GetCount() > 0 && dir_.GetItem(0).isEncrypted(); }

bool TArcDirManager::GetCentralDirEnd(std::uint32_t signature, TArcZipCentralDirEnd& record, std::int64_t& position) {
  comment_.clear();
  record = TArcZipCentralDirEnd{};
  position = -1;
  const std::int64_t size = stream_->Size();
  const std::int64_t window = std::min(size, kEndSearchWindow);
  if (window < static_cast<std::int64_t>(TArcZipCentralDirEnd::kSize)) return false;
  const std::int64_t base = size - window;
  const std::vector<std::uint8_t> tail = readAt(*stream_, base, static_cast<std::size_t>(window));
  for (std::int64_t i = window - static_cast<std::int64_t>(TArcZipCentralDirEnd::kSize); i >= 0; --i) {
    const std::uint8_t* p = tail.data() + i;
    if (le::getU32(p) != signature) continue;
    const TArcZipCentralDirEnd candidate = ParseCentralDirEnd(p);
    const std::int64_t after = window - i - static_cast<std::int64_t>(TArcZipCentralDirEnd::kSize);
    if (candidate.commentLength != after) continue;
    record = candidate;
    position = base + i;
    comment_.assign(reinterpret_cast<const char*>(p + TArcZipCentralDirEnd::kSize), candidate.commentLength);
    return true;
  }
  return false;
}

void TArcDirManager::LoadDir() {
  InitCentralDirEnd();
  stubSize_ = 0;
  offsetBase_ = 0;
  zip64_ = false;
  rebuilt_ = false;
  TArcZipCentralDirEnd end;
  std::int64_t position = -1;
  if (GetCentralDirEnd(sig::kNativeEnd, end, position) || GetCentralDirEnd(sig::kZipEnd, end, position)) {
    loadFrom(end, position);
    return;
  }
  // ZIP readers find an end record followed by other bytes too, as long as its comment fits;
  // such a directory is used when it reads whole. Native archives end with their end record:
  // a stream holding native local headers is rebuilt from them (a ZIP file may well be
  // stored in one of its members).
  if (FindLocalFileHeader(0) < 0) {
    // A few candidates only: bytes that merely look like end records must not cost a directory
    // read each.
    std::int64_t below = stream_->Size();
    for (int tries = 0; tries < 4 && findLooseZipEnd(end, position, below); ++tries, below = position) {
      try {
        if (loadFrom(end, position)) return;
      } catch (const EArchiveError&) {
      }
      InitCentralDirEnd();
      stubSize_ = offsetBase_ = 0;
      zip64_ = false;
    }
  }
  recoveryScan();
}

bool TArcDirManager::loadFrom(const TArcZipCentralDirEnd& end, std::int64_t position) {
  const std::string comment = comment_;
  endRecord_ = end;
  const std::int64_t dirStart = directoryStart(position, end, zip64_, zip64End_);
  const std::int64_t dirEnd = position - (zip64_ ? static_cast<std::int64_t>(TArcZip64CentralDirEnd::kSize +
                                                                              TArcZip64CentralDirEndLocator::kSize)
                                                 : 0);
  const bool countBySize = !zip64_ && end.entriesTotal == kNoValue16;
  const std::uint64_t count = zip64_ ? zip64End_.entriesTotal : end.entriesTotal;
  readEntries(dirStart, dirEnd, count, countBySize);
  // A directory that holds fewer entries than its end record says is no directory.
  if (!countBySize && static_cast<std::uint64_t>(dir_.GetCount()) != count) return false;
  dirStart_ = dirStart;
  comment_ = comment;
  if (IsZipFamily()) correctZipOffsets(dirStart);
  else CalculateStubSize(dirEnd);
  if (dir_.GetCount() == 0) {
    // An empty archive says where its offsets count from only by its directory's offset.
    const std::uint64_t stored = zip64_ ? zip64End_.dirOffset : end.dirOffset;
    if (stored <= static_cast<std::uint64_t>(dirStart)) offsetBase_ = dirStart - static_cast<std::int64_t>(stored);
  }
  return true;
}

// The ZIP end record nearest the end, in front of `below`, among those within the last 65,557
// bytes (the record and the longest comment) whose comment fits in the stream.
bool TArcDirManager::findLooseZipEnd(TArcZipCentralDirEnd& record, std::int64_t& position, std::int64_t below) {
  comment_.clear();
  const std::int64_t size = stream_->Size();
  const std::int64_t window = std::min<std::int64_t>(size, TArcZipCentralDirEnd::kSize + 0xFFFF);
  if (window < static_cast<std::int64_t>(TArcZipCentralDirEnd::kSize)) return false;
  const std::int64_t base = size - window;
  const std::vector<std::uint8_t> tail = readAt(*stream_, base, static_cast<std::size_t>(window));
  for (std::int64_t i = window - static_cast<std::int64_t>(TArcZipCentralDirEnd::kSize); i >= 0; --i) {
    const std::uint8_t* p = tail.data() + i;
    if (base + i >= below || le::getU32(p) != sig::kZipEnd) continue;
    const TArcZipCentralDirEnd candidate = ParseCentralDirEnd(p);
    const std::int64_t after = window - i - static_cast<std::int64_t>(TArcZipCentralDirEnd::kSize);
    if (candidate.commentLength > after) continue;
    record = candidate;
    position = base + i;
    comment_.assign(reinterpret_cast<const char*>(p + TArcZipCentralDirEnd::kSize), candidate.commentLength);
    return true;
  }
  return false;
}

// A ZIP file behind a program (a self-extracting one) counts its offsets from its own start:
// its directory lies that much further than its end record says. The offsets are corrected
// when the first member's local header is found there and not where the offset says.
void TArcDirManager::correctZipOffsets(std::int64_t dirStart) {
  stubSize_ = 0;
  const std::uint64_t stored = zip64_ ? zip64End_.dirOffset : endRecord_.dirOffset;
  if (!zip64_ && endRecord_.dirOffset == kNoValue32) return;
  if (stored >= static_cast<std::uint64_t>(dirStart)) return;
  const std::int64_t delta = dirStart - static_cast<std::int64_t>(stored);
  if (dir_.GetCount() == 0) {
    stubSize_ = delta;
    return;
  }
  const std::int64_t size = stream_->Size();
  const auto localAt = [&](std::uint64_t at) {
    if (at + TArcZipFileHeader::kSize > static_cast<std::uint64_t>(size)) return false;
    const std::uint32_t s = le::getU32(readAt(*stream_, static_cast<std::int64_t>(at), 4).data());
    return s == sig::kZipLocal || s == sig::kNativeLocal;
  };
  std::uint64_t first = static_cast<std::uint64_t>(dirStart);
  dir_.VisitItems([&](const TDirItem& item) { first = std::min(first, item.localOffset()); });
  if (localAt(first) || !localAt(first + static_cast<std::uint64_t>(delta))) return;
  stubSize_ = offsetBase_ = delta;
  dir_.ShiftLocalOffsets(delta);
}

std::int64_t TArcDirManager::directoryStart(std::int64_t endPosition, const TArcZipCentralDirEnd& end, bool& zip64,
                                            TArcZip64CentralDirEnd& end64) {
  std::int64_t e = endPosition;
  zip64 = false;
  if (e > static_cast<std::int64_t>(TArcZip64CentralDirEndLocator::kSize)) {
    const std::int64_t locatorAt = e - static_cast<std::int64_t>(TArcZip64CentralDirEndLocator::kSize);
    const auto locatorBytes = readAt(*stream_, locatorAt, TArcZip64CentralDirEndLocator::kSize);
    if (le::getU32(locatorBytes.data()) == sig::kZip64Locator) {
      zip64Locator_ = ParseZip64Locator(locatorBytes.data());
      e = locatorAt;
      const auto recordSize = static_cast<std::int64_t>(TArcZip64CentralDirEnd::kSize);
      if (e <= recordSize) throw MakeArcException({}, native::kNoZip64End);
      // The locator names the record's offset; an archive behind a stub has it right in front.
      const std::int64_t size = stream_->Size();
      for (const std::uint64_t at : {zip64Locator_.endRecordOffset, static_cast<std::uint64_t>(e - recordSize)}) {
        if (at > static_cast<std::uint64_t>(size - recordSize)) continue;
        const auto record = readAt(*stream_, static_cast<std::int64_t>(at), TArcZip64CentralDirEnd::kSize);
        if (le::getU32(record.data()) != sig::kZip64End) continue;
        end64 = ParseZip64End(record.data());
        zip64 = true;
        e -= recordSize;
        break;
      }
      if (!zip64) throw MakeArcException({}, native::kNoZip64End);
    }
  }
  const std::uint64_t dirSize = zip64 ? end64.dirSize : end.dirSize;
  if (dirSize > static_cast<std::uint64_t>(e)) throw EReadError();
  return e - static_cast<std::int64_t>(dirSize);
}

void TArcDirManager::readEntries(std::int64_t start, std::int64_t end, std::uint64_t count, bool countBySize) {
  RecordReader in(*stream_, start);
  const std::uint64_t dirBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(end - start, 0));
  const bool native = !IsZipFamily();
  const std::uint64_t fits = static_cast<std::uint64_t>(stream_->Size() - start) / TArcZipCentralDir::kSize;
  dir_.Clear();
  const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(countBySize ? dirBytes / 46 : count, fits));
  auto packed = std::make_shared<PackedDirectory>(oemFileNames_);
  // The records' names, extra fields and comments: the directory's size less the fixed parts.
  packed->reserve(expected, static_cast<std::size_t>(std::min<std::uint64_t>(
                                dirBytes - std::min<std::uint64_t>(dirBytes, expected * TArcZipCentralDir::kSize),
                                std::uint64_t{1} << 31)));
  TDirItems items;  // only for a directory too large to pack
  for (std::uint64_t i = 0; countBySize ? in.consumed() + TArcZipCentralDir::kSize <= dirBytes : i < count; ++i) {
    const TArcZipCentralDir header = ParseCentralDir(in.take(TArcZipCentralDir::kSize));
    const std::uint8_t* tail = in.take(std::size_t{header.nameLength} + header.extraLength + header.commentLength);
    // An enciphered name is deciphered when its entry is asked for: a lookup by name enciphers
    // the name it looks for instead, so opening a large book deciphers only the names it reaches.
    const bool enciphered = NameIsEnciphered(header, native);
    if (packed && packed->add(header, tail, enciphered)) continue;
    if (packed) {
      items = EntriesOf(*packed);
      packed.reset();
    }
    items.push_back(DirItemFromRecord(header, tail, enciphered, oemFileNames_));
  }
  if (packed) {
    packed->finish();
    dir_.Assign(std::move(packed));
  } else {
    dir_.Assign(std::move(items));
  }
}

std::int64_t TArcDirManager::FindSignature(TStream& stream, std::int64_t start, std::uint32_t signature,
                                           std::size_t window) {
  const std::int64_t size = stream.Size();
  std::vector<std::uint8_t> buffer(window);
  std::int64_t at = std::max<std::int64_t>(start, 0);
  while (at + 4 <= size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(window), size - at));
    stream.SetPosition(at);
    stream.ReadBuffer(buffer.data(), n);
    for (std::size_t i = 0; i + 4 <= n; ++i)
      if (le::getU32(buffer.data() + i) == signature) return at + static_cast<std::int64_t>(i);
    if (at + static_cast<std::int64_t>(n) >= size) break;
    at += static_cast<std::int64_t>(n) - 3;  // the next window overlaps so a split signature is seen
  }
  return -1;
}

void TArcDirManager::CalculateStubSize(std::int64_t endPosition) {
  stubSize_ = 0;
  if (endRecord_.entriesTotal == 0 && !(zip64_ && zip64End_.entriesTotal != 0)) {
    stubSize_ = endPosition;
    return;
  }
  if (dir_.GetCount() == 0) return;
  const TDirItem first = dir_.GetItem(0);
  const std::int64_t size = stream_->Size();
  std::int64_t from = static_cast<std::int64_t>(std::min<std::uint64_t>(first.localOffset(), static_cast<std::uint64_t>(size)));
  for (;;) {
    const std::int64_t p = FindSignature(*stream_, from, sig::kNativeLocal, kStubSearchWindow);
    if (p < 0) break;
    if (p + static_cast<std::int64_t>(TArcZipFileHeader::kSize) <= size) {
      const auto raw = readAt(*stream_, p, TArcZipFileHeader::kSize);
      const TArcZipFileHeader h = ParseFileHeader(raw.data());
      const bool nameFits = p + static_cast<std::int64_t>(TArcZipFileHeader::kSize) + h.nameLength <= size;
      const TArcZipCentralDir& c = first.header;
      if ((h.signature == sig::kNativeLocal || h.signature == sig::kZipLocal) && nameFits &&
          h.versionNeeded == c.versionNeeded && h.method == c.method && h.time == c.time && h.date == c.date &&
          h.crc32 == c.crc32 && h.compressedSize == c.compressedSize && h.uncompressedSize == c.uncompressedSize) {
        stubSize_ = p;
        break;
      }
    }
    from = p + 1;
  }
  ApplyStubOffset();
}

void TArcDirManager::ApplyStubOffset() {
  if (stubSize_ == 0) return;
  bool shifted = false;
  for (int i = 0; i < dir_.GetCount(); ++i) {
    const TDirItem item = dir_.GetItem(i);
    if (item.compressedSize() == 0) continue;
    shifted = item.localOffset() < static_cast<std::uint64_t>(stubSize_);
    break;
  }
  if (!shifted) return;
  offsetBase_ = stubSize_;
  // Folder entries too: their local headers lie behind the stub like every other, and a
  // commit copies them from there.
  dir_.ShiftLocalOffsets(stubSize_);
}

}  // namespace brenquil
