// Writing local headers around member data, and the central directory with its end records.
#include <algorithm>
#include <utility>

#include "archive/arc_exception.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/le.h"
#include "archive/name_codec.h"
#include "archive/stream.h"

namespace brenquil {
namespace {

// Length of the local Zip64 extra field: a 4-byte id and size plus two 8-byte sizes (4 + 16 = 20).
// FinishLocalHeader recognises a Zip64 header by exactly this value.
constexpr std::uint16_t kZip64LocalExtra = 20;

// Payload bytes of a central Zip64 block: 8 for each 32-bit field saturated at kNoValue32 and 4
// for a disk number at kNoValue16. With both sizes saturated, for example, the result is 16.
std::size_t zip64DataSize(const TArcZipCentralDir& h) {
  std::size_t n = 0;
  if (h.uncompressedSize == kNoValue32) n += 8;
  if (h.compressedSize == kNoValue32) n += 8;
  if (h.localHeaderOffset == kNoValue32) n += 8;
  if (h.diskNumberStart == kNoValue16) n += 4;
  return n;
}

// Fields go in the same order zip64DataSize counts them, so the size written matches the bytes
// that follow. Nothing is written when no field is saturated.
void appendZip64Block(std::string& out, const TDirItem& item) {
  const std::size_t n = zip64DataSize(item.header);
  if (n == 0) return;
  le::appendU16(out, kZip64ExtraId);
  le::appendU16(out, static_cast<std::uint16_t>(n));
  const TDirItemExtras& x = item.extras();
  if (item.header.uncompressedSize == kNoValue32) le::appendU64(out, x.UncompressedSize64);
  if (item.header.compressedSize == kNoValue32) le::appendU64(out, x.CompressedSize64);
  if (item.header.localHeaderOffset == kNoValue32) le::appendU64(out, x.LocalOffset64);
  if (item.header.diskNumberStart == kNoValue16) le::appendU32(out, x.DiskStart32);
}

}  // namespace

std::string TArcDirManager::StoredName(const TDirItem& item) const {
  // A name flagged as UTF-8 is kept in UTF-8, never put into a code page.
  if (item.hasUtf8Name() && !NameIsEnciphered(item.header, !IsZipFamily())) return item.Name;
  const TDirItemExtras& x = item.extras();
  // A cached stored name is reused only while Name still equals the name it was stored for and
  // encipherment is unchanged, so a renamed entry is encoded again.
  if (!x.StoredName.empty() && item.Name == x.StoredNameOf &&
      x.StoredNameEnciphered == NameIsEnciphered(item.header, !IsZipFamily()))
    return x.StoredName;
  std::string name = oemFileNames_ ? AnsiToOem(item.Name) : item.Name;
  if (NameIsEnciphered(item.header, !IsZipFamily())) EncipherName(name);
  return name;
}

std::uint16_t TArcDirManager::VersionFor(bool zip64) const {
  if (!IsZipFamily()) return zip64 ? version::kNativeZip64 : version::kNative;
  if (zip64) return version::kZipZip64;
  return oemFileNames_ ? version::kZipOem : version::kZipAnsi;
}

// The sizes are unknown until the data is written, so the compressed size goes out as 0 and
// FinishLocalHeader patches it at the returned position.
std::int64_t TArcDirManager::WriteLocalHeader(TDirItem& item) {
  TArcZipCentralDir& c = item.header;
  item.HasZip64 = false;
  const std::int64_t position = stream_->Position();
  item.setLocalOffset(static_cast<std::uint64_t>(position));
  std::uint64_t contentLength = 0;
  const TDirItemExtras& x = std::as_const(item).extras();
  if (x.SourceStream) contentLength = static_cast<std::uint64_t>(x.SourceStream->Size());
  // Zip64 follows the source stream's length: a 5 GB source (at or above kNoValue32) puts its
  // sizes in the extra field.
  const bool zip64 = item.HasZip64 || contentLength >= kNoValue32;
  c.signature = CentralSignature();
  c.versionMadeBy = c.versionNeeded = VersionFor(zip64);
  // A standard member says what a ZIP reader needs to read it, in whatever family it is.
  if (IsStandardEntry(c.method, c.flags)) {
    c.versionNeeded = zip64 ? version::kZipZip64 : version::kZipOem;
    c.versionMadeBy = zip64 ? version::kZipZip64 : (oemFileNames_ ? version::kZipOem : version::kZipAnsi);
  }
  // The encryption bit follows whether a password is set, whatever the header held before.
  if (x.Password.empty()) c.flags &= static_cast<std::uint16_t>(~kFlagEncrypted);
  else c.flags |= kFlagEncrypted;
  const std::string name = StoredName(item);
  c.nameLength = static_cast<std::uint16_t>(name.size());

  TArcZipFileHeader h;
  h.signature = IsZipFamily() ? sig::kZipLocal : sig::kNativeLocal;
  h.versionNeeded = c.versionNeeded;
  // Only the encryption and UTF-8 name bits reach the local header; the other flag bits are left
  // out.
  h.flags = static_cast<std::uint16_t>(c.flags & (kFlagEncrypted | kFlagUtf8Name));
  h.method = c.method;
  h.time = c.time;
  h.date = c.date;
  h.crc32 = c.crc32;
  h.compressedSize = 0;
  h.uncompressedSize = zip64 ? kNoValue32 : static_cast<std::uint32_t>(contentLength);
  h.nameLength = c.nameLength;
  h.extraLength = zip64 ? kZip64LocalExtra : 0;
  std::string bytes;
  AppendFileHeader(bytes, h);
  bytes += name;
  // Zeroed room that FinishLocalHeader fills with the Zip64 sizes once they are known.
  bytes.append(h.extraLength, '\0');
  stream_->WriteString(bytes);
  return position;
}

void TArcDirManager::FinishLocalHeader(const TDirItem& item, std::int64_t headerPosition) {
  std::uint8_t raw[TArcZipFileHeader::kSize];
  stream_->SetPosition(headerPosition);
  stream_->ReadBuffer(raw, sizeof raw);
  TArcZipFileHeader h = ParseFileHeader(raw);
  // The extra length written by WriteLocalHeader is the only record of whether Zip64 room was
  // reserved.
  const bool zip64 = h.extraLength == kZip64LocalExtra;
  h.crc32 = item.header.crc32;
  h.method = item.header.method;  // a deflated member that did not shrink was stored instead
  h.compressedSize = zip64 ? kNoValue32 : static_cast<std::uint32_t>(item.compressedSize());
  std::string bytes;
  AppendFileHeader(bytes, h);
  stream_->SetPosition(headerPosition);
  stream_->WriteString(bytes);
  if (zip64) {
    std::string block;
    le::appendU16(block, kZip64ExtraId);
    le::appendU16(block, 16);
    le::appendU64(block, item.uncompressedSize());
    le::appendU64(block, item.compressedSize());
    stream_->SetPosition(headerPosition + static_cast<std::int64_t>(TArcZipFileHeader::kSize) + h.nameLength);
    stream_->WriteString(block);
  }
  // Leaves the position at the end so the next member's header follows this member's data.
  stream_->Seek(0, SeekOrigin::End);
}

void TArcDirManager::SaveDir(bool rewrite, TStream* stream) {
  if (stream) stream_ = stream;
  // Saved because GetCentralDirEnd clears comment_ while it searches.
  const std::string comment = comment_;
  std::int64_t position = stream_->Size();
  if (!rewrite) {
    TArcZipCentralDirEnd found;
    std::int64_t at = -1;
    // Without rewrite, the new directory goes over the old one found through its end record, so
    // member data before it stays in place.
    if (GetCentralDirEnd(sig::kZipEnd, found, at) || GetCentralDirEnd(sig::kNativeEnd, found, at)) {
      bool zip64 = false;
      TArcZip64CentralDirEnd found64;
      position = directoryStart(at, found, zip64, found64);
    } else if (!rebuilt_ && dirStart_ <= position) {
      position = dirStart_;  // a directory found with other bytes after it
    }
  }
  comment_ = comment;
  // Truncating here drops the old directory, the Zip64 records and the end record before the new
  // ones are written.
  stream_->SetSize(position);
  stream_->SetPosition(position);
  const std::int64_t dirStart = position;

  std::string buffer;
  for (int i = 0; i < dir_.GetCount(); ++i) {
    TDirItem& entry = *dir_.GetItemPtr(i);
    // The offsets as the archive counts them: from its own start when it lies behind a stub.
    TDirItem based;
    // Stored offsets leave out the stub: with offsetBase_ 1000, an in-memory offset of 1500 is
    // written as 500.
    if (offsetBase_ != 0) {
      based = entry;
      based.setLocalOffset(entry.localOffset() - static_cast<std::uint64_t>(offsetBase_));
    }
    const TDirItem& item = offsetBase_ != 0 ? based : entry;
    const TDirItemExtras& x = item.extras();
    TArcZipCentralDir h = item.header;
    const std::string name = StoredName(item);
    h.nameLength = static_cast<std::uint16_t>(name.size());
    // A comment longer than 65535 bytes is cut, and the length matches the bytes appended below.
    h.commentLength = static_cast<std::uint16_t>(std::min<std::size_t>(x.Comment.size(), 0xFFFF));
    std::size_t extra = zip64DataSize(h);
    // The 4 bytes are the Zip64 block's id and size, needed only when there is a payload.
    if (extra) extra += 4;
    for (const TArcExtraFieldDataBlock& b : x.ExtraBlocks)
      if (b.id != kZip64ExtraId) extra += 4 + b.data.size();
    h.extraLength = static_cast<std::uint16_t>(extra);
    // The entry keeps the lengths just written so its in-memory header matches the record in the
    // stream.
    entry.header.nameLength = h.nameLength;
    entry.header.extraLength = h.extraLength;
    AppendCentralDir(buffer, h);
    buffer += name;
    appendZip64Block(buffer, item);
    for (const TArcExtraFieldDataBlock& b : x.ExtraBlocks) {
      if (b.id == kZip64ExtraId) continue;
      le::appendU16(buffer, b.id);
      le::appendU16(buffer, static_cast<std::uint16_t>(b.data.size()));
      buffer += b.data;
    }
    buffer.append(x.Comment, 0, h.commentLength);
  }
  stream_->WriteString(buffer);
  const std::int64_t dirEnd = stream_->Position();
  const std::uint64_t dirSize = static_cast<std::uint64_t>(dirEnd - dirStart);
  const auto count = static_cast<std::uint64_t>(dir_.GetCount());

  const std::uint16_t count16 = count > 0xFFFE ? kNoValue16 : static_cast<std::uint16_t>(count);
  endRecord_.diskNumber = endRecord_.startDisk = 0;
  endRecord_.entriesOnDisk = endRecord_.entriesTotal = count16;
  endRecord_.dirSize = dirSize >= kNoValue32 ? kNoValue32 : static_cast<std::uint32_t>(dirSize);
  const auto storedStart = static_cast<std::uint64_t>(dirStart - offsetBase_);
  // A start offset at or above kNoValue32 saturates, and the Zip64 end record carries the full
  // value.
  endRecord_.dirOffset = storedStart >= kNoValue32 ? kNoValue32 : static_cast<std::uint32_t>(storedStart);
  const std::size_t commentLength = std::min<std::size_t>(comment_.size(), 0xFFFF);
  endRecord_.commentLength = static_cast<std::uint16_t>(commentLength);

  std::string tail;
  // Beyond 65534 members the end record cannot hold the count: the Zip64 records keep it.
  zip64_ = static_cast<std::uint64_t>(dirEnd) >= kNoValue32 || count > 0xFFFE;
  if (zip64_) {
    zip64End_ = TArcZip64CentralDirEnd{};
    zip64End_.entriesOnDisk = zip64End_.entriesTotal = count;
    zip64End_.dirSize = dirSize;
    zip64End_.dirOffset = storedStart;
    AppendZip64End(tail, zip64End_);
    zip64Locator_ = TArcZip64CentralDirEndLocator{};
    // The locator's offset is rebased like every other stored offset, since the Zip64 end record
    // begins at dirEnd.
    zip64Locator_.endRecordOffset = static_cast<std::uint64_t>(dirEnd - offsetBase_);
    AppendZip64Locator(tail, zip64Locator_);
  }
  AppendCentralDirEnd(tail, endRecord_);
  tail.append(comment_, 0, commentLength);
  stream_->WriteString(tail);
  // Kept so DirStart reports where this directory now begins.
  dirStart_ = dirStart;
}

}  // namespace brenquil
