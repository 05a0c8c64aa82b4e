// Rebuilding a directory from local headers when no end record can be found.
#include <algorithm>
#include <vector>

#include "archive/ansi_case.h"
#include "archive/arc_exception.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/le.h"
#include "archive/name_codec.h"
#include "archive/stream.h"

namespace brenquil {
namespace {
constexpr std::size_t kScanWindow = 65535;
}

std::int64_t TArcDirManager::FindLocalFileHeader(std::int64_t start, std::uint32_t signature) {
  const std::int64_t size = stream_->Size();
  for (std::int64_t from = start;;) {
    const std::int64_t p = FindSignature(*stream_, from, signature, kScanWindow);
    if (p < 0) return -1;
    if (p + static_cast<std::int64_t>(TArcZipFileHeader::kSize) <= size) return p;
    from = p + 1;
  }
}

// Native local headers are looked for first, and a stream holding any is rebuilt from them
// alone, as always (a member of a native archive may well hold a ZIP file). Only a stream
// without one is taken for a ZIP file whose end record is damaged or followed by other
// bytes; it stays a ZIP file when its directory is written again.
void TArcDirManager::recoveryScan() {
  std::uint32_t local = sig::kNativeLocal;
  std::int64_t p = FindLocalFileHeader(0, local);
  if (p < 0) {
    local = sig::kZipLocal;
    p = FindLocalFileHeader(0, local);
    if (p >= 0) endRecord_.signature = sig::kZipEnd;
  }
  if (p < 0) throw MakeArcException({}, native::kInvalidArchive);
  const std::int64_t size = stream_->Size();
  while (p >= 0) {
    recoverEntry(p, size);
    p = FindLocalFileHeader(p + 4, local);
  }
  comment_.clear();
  dirStart_ = size;
  rebuilt_ = true;
}

void TArcDirManager::recoverEntry(std::int64_t position, std::int64_t streamSize) {
  std::uint8_t raw[TArcZipFileHeader::kSize];
  stream_->SetPosition(position);
  stream_->ReadBuffer(raw, sizeof raw);
  const TArcZipFileHeader local = ParseFileHeader(raw);
  if (local.compressedSize >= streamSize || local.extraLength > 260) return;
  TDirItem item;
  TArcZipCentralDir& h = item.header;
  // ZIP peers check the signature of a central entry; the native family never reads it.
  h.signature = IsZipFamily() ? sig::kZipCentral : local.signature;
  h.versionMadeBy = h.versionNeeded = local.versionNeeded;
  h.flags = local.flags;
  h.method = local.method;
  h.time = local.time;
  h.date = local.date;
  h.crc32 = local.crc32;
  h.compressedSize = local.compressedSize;
  h.uncompressedSize = local.uncompressedSize;
  h.nameLength = local.nameLength;
  h.extraLength = local.extraLength;
  h.localHeaderOffset = static_cast<std::uint32_t>(std::min<std::int64_t>(position, kNoValue32));
  item.setLocalOffset(static_cast<std::uint64_t>(position));
  const std::size_t nameLength = local.nameLength;
  const std::int64_t nameAt = position + static_cast<std::int64_t>(TArcZipFileHeader::kSize);
  if (nameAt + static_cast<std::int64_t>(nameLength) <= streamSize) {
    std::string stored(nameLength, '\0');
    stream_->ReadBuffer(stored.data(), nameLength);
    NameFromStored(item, stored, NameIsEnciphered(h, !IsZipFamily()), oemFileNames_,
                   (local.flags & kFlagUtf8Name) != 0);
  }
  // Only a name says what a member is: an empty file is no folder.
  const bool folder = !item.Name.empty() && item.Name.back() == '/';
  h.externalAttributes = folder ? kAttrFolder : 0x20;
  if (local.flags & kFlagDataDescriptor) {
    const std::int64_t d = FindSignature(*stream_, position, sig::kDataDescriptor, kScanWindow);
    if (d >= 0 && d + static_cast<std::int64_t>(TArcZipDataDescriptor::kSize) <= streamSize) {
      std::uint8_t desc[TArcZipDataDescriptor::kSize];
      stream_->SetPosition(d);
      stream_->ReadBuffer(desc, sizeof desc);
      const TArcZipDataDescriptor dd = ParseDataDescriptor(desc);
      h.crc32 = dd.crc32;
      h.compressedSize = dd.compressedSize;
      h.uncompressedSize = dd.uncompressedSize;
    }
  }
  item.CompressionMode = 0;
  dir_.Append(std::move(item));
}

}  // namespace brenquil
