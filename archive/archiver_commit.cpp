// The commit: rewrites the archive from the first changed member on, keeping the members
// behind it in a temporary file, and restores the archive when anything goes wrong.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/records.h"
#include "archive/stream.h"

namespace brenquil {
namespace {

// Thrown inside the commit when a progress handler cancels it.
struct CommitAbandoned {};

// The temporary file of a commit: created with mkstemp (prefix "FC") and removed on every path.
class TempFile {
 public:
  explicit TempFile(const std::string& folder) {
    std::string dir = folder;
    if (dir.empty()) {
      const char* env = std::getenv("TMPDIR");
      dir = env && *env ? env : "/tmp";
    }
    path_ = dir + "/FCXXXXXX";
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) throw EFCreateError(path_, "cannot create the temporary file");
    stream_ = std::make_unique<TFileStream>(fd, path_);
  }
  ~TempFile() {
    stream_.reset();
    ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TStream& stream() { return *stream_; }

 private:
  std::string path_;
  std::unique_ptr<TFileStream> stream_;
};

// Bytes of an old member record starting at `offset` of `from`: local header, name, extra
// field and data, plus a data descriptor when the record announces one. The lengths come
// from the local header itself: other tools write local extra fields that differ from the
// central ones.
std::int64_t oldRecordLength(TStream& from, std::int64_t offset, const TDirItem& entry) {
  std::uint8_t raw[TArcZipFileHeader::kSize];
  from.SetPosition(offset);
  from.ReadBuffer(raw, sizeof raw);
  const TArcZipFileHeader local = ParseFileHeader(raw);
  std::int64_t length = static_cast<std::int64_t>(TArcZipFileHeader::kSize) + local.nameLength + local.extraLength +
                        static_cast<std::int64_t>(entry.compressedSize());
  if (local.flags & kFlagDataDescriptor) {
    std::uint8_t sig[4] = {};
    from.SetPosition(offset + length);
    const bool withSignature = from.Read(sig, 4) == 4 && sig[0] == 0x50 && sig[1] == 0x4B && sig[2] == 7 && sig[3] == 8;
    std::int64_t descriptor = withSignature ? 16 : 12;
    if (entry.HasZip64) descriptor += 8;
    length += std::min<std::int64_t>(descriptor, from.Size() - offset - length);
  }
  return length;
}

}  // namespace

void TBaseArchiver::ForceUpdate() {
  if (updateCount_ == 0 || !dir_) return;
  updateCount_ = 0;
  cancel_ = false;
  progress_ = true;
  commit();
  progress_ = false;
}

void TBaseArchiver::writeMember(TDirItem& item) {
  TArcDirManager& dir = *dir_;
  const std::int64_t headerPosition = dir.WriteLocalHeader(item);
  if (item.isFolder() || (!item.Name.empty() && item.Name.back() == '/')) return;
  std::unique_ptr<TStream> fromFile;
  const TDirItemExtras& x = std::as_const(item).extras();
  TStream* source = x.SourceStream;
  if (!source) {
    try {
      fromFile = std::make_unique<TReadOnlyFileStream>(x.SourceFileName);
    } catch (const EStreamError&) {
      raise(native::kCannotOpenSource, {x.SourceFileName});
    }
    source = fromFile.get();
  }
  const std::int64_t callerPosition = source->Position();
  bool done = false;
  try {
    done = InternalCompressFile(*source, dir.Stream(), item);
  } catch (...) {
    if (!x.OwnsSource) source->SetPosition(callerPosition);
    throw;
  }
  if (!x.OwnsSource) source->SetPosition(callerPosition);
  if (!done) throw CommitAbandoned{};
  dir.FinishLocalHeader(item, headerPosition);
}

// Writes the modified member at `index`, asking the failure handler on an archive error.
// Returns true when the member was written or dropped (index then points before the next
// entry), false when its old record is to be copied instead (Ignore on a replaced member).
bool TBaseArchiver::writeModifiedMember(int& index) {
  TArcDirArray& work = dir_->Dir();
  TStream& archive = dir_->Stream();
  TDirItem& item = *work.GetItemPtr(index);
  const std::int64_t memberStart = archive.Position();
  for (;;) {
    try {
      writeMember(item);
      item.releaseSource();
      return true;
    } catch (const EArcException& e) {
      FailureAnswer action = FailureAnswer::Abort;
      DoOnProcessFileFailure(item.Name, item.Operation, e.NativeError(), e.ErrorCode(), e.what(), action);
      archive.SetSize(memberStart);
      archive.SetPosition(memberStart);
      if (action == FailureAnswer::Retry) continue;
      // Abort: the commit restores the archive and the caller still learns the add failed.
      if (action != FailureAnswer::Ignore) throw;
      if (item.Operation == poAdd) {
        work.DeleteItem(index--);
        return true;
      }
      const int old = item.SnapshotIndex;
      if (old < 0 || old >= dir_->Snapshot().GetCount()) raise(native::kOldRecordMissing);
      item = dir_->Snapshot().GetItem(old);
      item.Modified = false;
      return false;
    }
  }
}

namespace {

// Copies an unchanged member's old record from the temporary file (which holds the archive
// from `start` on) to the archive's current position and points the entry at it. The record
// is the entry's own snapshot entry, found by position, never by name. A renamed member gets a
// local header with its new name in front of its old extra field and data.
void copyOldRecord(TDirItem& item, const TArcDirArray& snapshot, TStream& temp, std::int64_t start,
                   TArcDirManager& manager, const std::string& componentName) {
  TStream& archive = manager.Stream();
  const int old = item.SnapshotIndex;
  if (old < 0 || old >= snapshot.GetCount()) throw MakeArcException(componentName, native::kOldRecordMissing);
  const TDirItem before = snapshot.GetItem(old);
  if (item.Operation == poUpdate) item = before;
  const std::int64_t from = static_cast<std::int64_t>(before.localOffset()) - start;
  if (from < 0 || from >= temp.Size()) throw MakeArcException(componentName, native::kOldRecordMissing);
  const std::int64_t length = oldRecordLength(temp, from, before);
  item.setLocalOffset(static_cast<std::uint64_t>(archive.Position()));
  const std::string name = manager.StoredName(item);
  if (item.Name == before.Name && name == manager.StoredName(before)) {
    temp.SetPosition(from);
    archive.CopyFrom(temp, length);
    return;
  }
  std::uint8_t raw[TArcZipFileHeader::kSize];
  temp.SetPosition(from);
  temp.ReadBuffer(raw, sizeof raw);
  TArcZipFileHeader local = ParseFileHeader(raw);
  const std::int64_t oldName = static_cast<std::int64_t>(TArcZipFileHeader::kSize) + local.nameLength;
  const std::int64_t rest = length - oldName;
  local.nameLength = static_cast<std::uint16_t>(name.size());
  local.flags = static_cast<std::uint16_t>((local.flags & ~kFlagUtf8Name) | (item.header.flags & kFlagUtf8Name));
  item.header.nameLength = local.nameLength;
  std::string bytes;
  AppendFileHeader(bytes, local);
  bytes += name;
  archive.WriteString(bytes);
  temp.SetPosition(from + oldName);
  archive.CopyFrom(temp, rest);
}

// Whether the old members lie one after the other in directory order, each record ending
// before the next one begins and the last before the directory. Only then may the members in
// front of the first changed one stay where they are: in any other layout (a directory in
// another order than the data, records in front of the first entry's) some of their bytes lie
// behind the cut.
bool simpleLayout(const TArcDirArray& snapshot, std::int64_t dirStart) {
  std::uint64_t end = 0;
  bool simple = true;
  snapshot.VisitItems([&](const TDirItem& item) {
    const std::uint64_t at = item.localOffset();
    if (at < end) simple = false;
    end = at + TArcZipFileHeader::kSize + item.header.nameLength + item.compressedSize();
  });
  return simple && end <= static_cast<std::uint64_t>(dirStart);
}

// The first byte that any old member's record occupies.
std::int64_t firstRecord(const TArcDirArray& snapshot, std::int64_t dirStart) {
  std::uint64_t first = static_cast<std::uint64_t>(dirStart);
  snapshot.VisitItems([&](const TDirItem& item) { first = std::min(first, item.localOffset()); });
  return static_cast<std::int64_t>(first);
}

}  // namespace

void TBaseArchiver::commit() {
  TArcDirManager& manager = *dir_;
  TArcDirArray& work = manager.Dir();
  TArcDirArray& snapshot = manager.Snapshot();
  TStream& archive = manager.Stream();
  const int common = std::min(work.GetCount(), snapshot.GetCount());
  nameIndex_.reset();
  int k = 0;
  while (k < common && work.GetItemPtr(k)->SnapshotIndex == k && !work.GetItemPtr(k)->Modified) ++k;

  std::int64_t start = 0;
  if (snapshot.GetCount() == 0) {
    start = manager.StubSize();
  } else if (!simpleLayout(snapshot, manager.DirStart())) {
    // Every member goes through the temporary file and comes out in directory order.
    k = 0;
    start = firstRecord(snapshot, manager.DirStart());
  } else if (k < snapshot.GetCount()) {
    start = static_cast<std::int64_t>(snapshot.GetItem(k).localOffset());
  } else {
    start = manager.DirStart();
  }

  // An archive that had no members is written anew: with a standard member in it, it becomes
  // one of the ZIP family, whose signatures other programs look for.
  const bool wasZip = manager.IsZipFamily();
  if (!wasZip && snapshot.GetCount() == 0) {
    bool standard = false;
    work.VisitItems([&](const TDirItem& item) {
      standard = standard || IsStandardEntry(item.header.method, item.header.flags);
    });
    if (standard) manager.SetZipFamily(true);
  }

  // Until the archive is cut it is as it was, and only the directory in memory goes back:
  // a commit that fails before its first write (no temporary file, no room for the copy)
  // must not leave half-made entries behind for the next directory write.
  std::unique_ptr<TempFile> temp;
  bool cut = false;
  auto restore = [&] {
    manager.SetZipFamily(wasZip);
    work.Assign(snapshot);
    if (!cut) return;
    archive.SetSize(start);
    archive.SetPosition(start);
    if (temp) {
      temp->stream().SetPosition(0);
      archive.CopyFrom(temp->stream(), temp->stream().Size());
    } else {
      manager.SaveDir(true);
    }
  };

  try {
    if (k < snapshot.GetCount()) {
      // Members from k on move: keep the old bytes from the first of them to the end aside.
      temp = std::make_unique<TempFile>(TempDir);
      archive.SetPosition(start);
      temp->stream().CopyFrom(archive, archive.Size() - start);
    }
    cut = true;
    archive.SetSize(start);
    archive.SetPosition(start);
    for (int i = k; i < work.GetCount(); ++i) {
      const TDirItem& item = *work.GetItemPtr(i);
      if (item.Modified && item.Operation != poRename && writeModifiedMember(i)) continue;
      if (!temp) raise(native::kOldRecordMissing);
      copyOldRecord(*work.GetItemPtr(i), snapshot, temp->stream(), start, manager, Name);
    }
    manager.SaveDir(true);
  } catch (const CommitAbandoned&) {
    restore();
    return;
  } catch (...) {
    restore();
    throw;
  }
  for (int i = 0; i < work.GetCount(); ++i) work.GetItemPtr(i)->Modified = false;
  if (Options.FlushBuffers && !customStream_) archive.Flush();
}

}  // namespace brenquil
