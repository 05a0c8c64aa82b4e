// Extracting single members to streams, strings and buffers.
#include <algorithm>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/stream.h"

namespace brenquil {

void TBaseArchiver::ExtractItem(int index, TStream& destination) {
  requireOpen();
  if (index < 0 || index >= dir_->Dir().GetCount()) raise(native::kItemIndex);
  const TDirItem item = dir_->Dir().GetItem(index);
  TStream& archive = dir_->Stream();
  archive.SetPosition(static_cast<std::int64_t>(item.localOffset()));
  if (!InternalDecompressFile(archive, destination, item) && !cancel_ && !ExtractCorruptedFiles && !skip_)
    raise(native::kMemberFailed);
}

namespace {

template <typename Extract>
void extractByName(TBaseArchiver& self, const std::string& name, Extract&& extract) {
  TArcArchiveItem found;
  if (!self.FindFirst(name, found, kAllAttributes)) throw MakeArcException(self.Name, native::kMemberNotFound, {name});
  extract(found);
}

// Room for a member extracted into memory, made once instead of by repeated growth (which
// copies a large member over and over). The size is the directory's word, so a lying entry
// gets no more than a bounded amount in advance.
void reserveFor(const TArcArchiveItem& item, TMemoryStream& bytes) {
  constexpr std::int64_t kMostInAdvance = 64 << 20;
  bytes.DataString().reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(item.UncompressedSize, 0, kMostInAdvance)));
}

}  // namespace

void TBaseArchiver::ExtractToStream(const std::string& name, TStream& stream) {
  requireOpen();
  requireNoUpdate();
  progress_ = false;
  extractByName(*this, name, [&](const TArcArchiveItem& item) { ExtractItem(item.Index, stream); });
}

void TBaseArchiver::ExtractToString(const std::string& name, std::string& text) {
  requireOpen();
  requireNoUpdate();
  progress_ = false;
  TMemoryStream bytes;
  extractByName(*this, name, [&](const TArcArchiveItem& item) {
    reserveFor(item, bytes);
    ExtractItem(item.Index, bytes);
  });
  text = std::move(bytes.DataString());
}

void TBaseArchiver::ExtractToBuffer(const std::string& name, void* buffer, std::size_t count) {
  std::string text;
  ExtractToString(name, text);
  TMemoryStream bytes(std::move(text));
  bytes.ReadBuffer(buffer, count);
}

}  // namespace brenquil
