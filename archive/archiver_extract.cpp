// Extracting single members to streams, strings and buffers.
#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/dir_manager.h"
#include "archive/stream.h"

namespace brenquil {

void TBaseArchiver::ExtractItem(int index, TStream& destination) {
  requireOpen();
  if (index < 0 || index >= dir_->Dir().GetCount()) raise(native::kItemIndex);
  const TDirItem item = *dir_->Dir().GetItemPtr(index);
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
  extract(found.Index);
}

}  // namespace

void TBaseArchiver::ExtractToStream(const std::string& name, TStream& stream) {
  requireOpen();
  requireNoUpdate();
  progress_ = false;
  extractByName(*this, name, [&](int index) { ExtractItem(index, stream); });
}

void TBaseArchiver::ExtractToString(const std::string& name, std::string& text) {
  requireOpen();
  requireNoUpdate();
  progress_ = false;
  TMemoryStream bytes;
  extractByName(*this, name, [&](int index) { ExtractItem(index, bytes); });
  text = std::move(bytes.DataString());
}

void TBaseArchiver::ExtractToBuffer(const std::string& name, void* buffer, std::size_t count) {
  requireOpen();
  requireNoUpdate();
  progress_ = false;
  TMemoryStream bytes;
  extractByName(*this, name, [&](int index) { ExtractItem(index, bytes); });
  bytes.SetPosition(0);
  bytes.ReadBuffer(buffer, count);
}

}  // namespace brenquil
