// Adding members from memory, stored names, and the update bracket.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "archive/ansi_case.h"
#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/name_codec.h"
#include "archive/stream.h"
#include "brenquil/settings.h"

namespace brenquil {
namespace {

std::string currentFolder() {
  std::vector<char> buffer(4096);
  if (!::getcwd(buffer.data(), buffer.size())) return "/";
  return buffer.data();
}

// "/a/./b/../c" -> "/a/c", lexically.
std::string normalise(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (const char c : path) {
    if (c == '/') flush();
    else part += c;
  }
  flush();
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool isFolderOnDisk(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ENameTooLong::ENameTooLong(const std::string& storedName)
    : EArchiveError("The member name \"" + storedName + "\" is " + std::to_string(storedName.size()) +
                        " bytes long; a member name may have at most " + std::to_string(kMaxNameLength) + " bytes") {}

ERenameTaken::ERenameTaken(const std::string& storedName)
    : EArchiveError("Cannot rename to \"" + storedName + "\": another member has that name") {}

EStandardMemberEncrypted::EStandardMemberEncrypted(const std::string& storedName)
    : EArchiveError("The member \"" + storedName +
                    "\" cannot be encrypted: standard ZIP members are written without a cipher") {}

namespace {
bool plainAscii(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A standard member's name that is not plain ASCII is written in UTF-8, which every ZIP reader
// takes when the name's flag says so; nothing for an ASCII name, and for one the code page
// cannot read (it stays as given).
std::optional<std::string> Utf8NameOf(const std::string& ansi) {
  if (plainAscii(ansi)) return std::nullopt;
  return ConvertCodePage(ansi, settings::kAnsiCodePage, kCodePageUtf8);
}
}  // namespace

std::string TBaseArchiver::StoredNameOf(const std::string& rawName) const { return storedName(rawName, true); }

// `diskFolders`: a name that is a folder on disk is stored as a folder. Only a file name
// added from disk may be read so; content from memory is never a folder, whatever the disk
// holds under its name.
std::string TBaseArchiver::storedName(const std::string& rawName, bool diskFolders) const {
  // Names are in the ANSI code page, where a trail byte 0x5C is half of a character (淺.txt).
  std::string name = rawName;
  ForwardSlashes(name);
  std::string base = BaseDir;
  std::replace(base.begin(), base.end(), '\\', '/');
  if (base.empty()) base = currentFolder();
  else if (base[0] != '/') base = currentFolder() + "/" + base;
  base = normalise(base);
  const std::string full = normalise(!name.empty() && name[0] == '/' ? name : base + "/" + name);
  const bool folder = diskFolders && isFolderOnDisk(full);

  std::string stored = full;
  if (!stored.empty() && stored.back() == '/') stored.pop_back();
  if (!stored.empty() && stored.back() == '.') stored.pop_back();
  switch (Options.StorePath) {
    case spNoPath: stored = stored.substr(stored.find_last_of('/') + 1); break;
    case spRelativePath: {
      const std::string prefix = base == "/" ? "/" : base + "/";
      if (stored.compare(0, prefix.size(), prefix) == 0) stored = stored.substr(prefix.size());
      break;
    }
    case spFullPath:
    case spFullPathWithDrive: break;
  }
  if (Options.StorePath != spFullPathWithDrive) {
    if (const auto colon = stored.find(':'); colon != std::string::npos) {
      stored.erase(0, colon + 1);
    } else if (stored.rfind("//", 0) == 0) {
      const auto next = stored.find('/', 2);
      stored = next == std::string::npos ? std::string() : stored.substr(next);
    }
    if (!stored.empty() && stored[0] == '/') stored.erase(0, 1);
  }
  if (folder && (stored.empty() || stored.back() != '/')) stored += '/';
  return stored;
}

void TBaseArchiver::fillDirItem(TDirItem& item, const std::string& name) {
  const bool folder = !item.Name.empty() && item.Name.back() == '/';
  item.releaseSource();
  TDirItemExtras& x = item.extras();
  x.ExtraBlocks.clear();
  item.HasZip64 = false;
  x.UncompressedSize64 = x.CompressedSize64 = x.LocalOffset64 = 0;
  item.Modified = true;
  x.Password = Password;
  x.SourceFileName = name;
  item.CompressionMode = folder ? 0 : compressionMode_;
  const std::uint32_t dateTime = DosDateTimeFromUnix(std::time(nullptr));
  TArcZipCentralDir& h = item.header;
  h = TArcZipCentralDir{};
  const bool zip = dir_->IsZipFamily();
  h.signature = dir_->CentralSignature();
  h.versionNeeded = zip ? (Options.OEMFileNames ? version::kZipOem : version::kZipAnsi) : version::kNative;
  h.versionMadeBy = Options.OEMFileNames ? version::kZipOem : version::kZipAnsi;
  const bool standard = MemberFormat == mfStandard;
  h.method = standard ? (compressionMode_ == 0 ? method::kStoredZip : method::kDeflatedZip) : compMethod_;
  if (standard) h.versionNeeded = version::kZipOem;
  h.flags = Password.empty() ? 0 : kFlagEncrypted;
  h.time = static_cast<std::uint16_t>(dateTime & 0xFFFF);
  h.date = static_cast<std::uint16_t>(dateTime >> 16);
  h.crc32 = kNoValue32;
  h.externalAttributes = 32;
  if (folder) {
    h.method = 0;
    h.crc32 = 0;
    // The folder flag is this format's own; in a standard entry bit 1 would speak of deflate.
    h.flags = standard ? 0 : kFlagFolder;
  }
}

// Every add of this component comes from memory (a string, stream or buffer).
namespace {
// Commits the update; a commit that fails leaves the archive as it was, and the update ends.
void EndUpdateOrCancel(TBaseArchiver& archiver) {
  try {
    archiver.EndUpdate();
  } catch (...) {
    archiver.CancelUpdate();
    throw;
  }
}
}  // namespace

int TBaseArchiver::addFileInit(const std::string& name) {
  std::string stored = storedName(name, false);
  DoOnStoreFile(stored);
  const bool standard = MemberFormat == mfStandard;
  if (standard && !Password.empty()) throw EStandardMemberEncrypted(stored);
  bool utf8 = false;
  std::string codePageName;
  if (standard) {
    if (auto converted = Utf8NameOf(stored)) {
      codePageName = std::move(stored);
      stored = std::move(*converted);
      utf8 = true;
    }
  }
  // This system makes no names longer than kMaxNameLength; a member another program stored
  // under one may still be replaced.
  TArcDirArray& dir = dir_->Dir();
  int index = dir.FileExists(stored);
  // The same member, stored in the code page by another program or by a native add.
  bool renamed = false;
  if (index < 0 && utf8) {
    index = dir.FileExists(codePageName);
    renamed = index >= 0;
  }
  if (stored.size() > kMaxNameLength && index < 0) throw ENameTooLong(stored);
  if (index >= 0) {
    switch (Options.OverwriteMode) {
      case omAlways: break;
      case omNever:
      case omIfNewer:
      case omIfOlder: return -1;  // content from memory has no file age to compare
      case omPrompt: {
        bool confirm = true;
        if (OnConfirmOverwrite) OnConfirmOverwrite(*this, stored, confirm);
        if (!confirm) return -1;
        break;
      }
    }
    TDirItem& item = *dir.GetItemPtr(index);
    item.Name = stored;
    fillDirItem(item, name);
    item.Operation = poUpdate;
  } else {
    TDirItem item;
    item.Name = stored;
    fillDirItem(item, name);
    item.Operation = poAdd;
    dir.Append(std::move(item));
    index = dir.GetCount() - 1;
  }
  TDirItem& item = *dir.GetItemPtr(index);
  item.Name = stored;
  item.header.nameLength = static_cast<std::uint16_t>(std::min<std::size_t>(stored.size(), 0xFFFF));
  if (utf8) item.header.flags |= kFlagUtf8Name;
  TDirItemExtras& x = item.extras();
  x.Comment.clear();
  x.StoredName.clear();
  x.StoredNameOf.clear();
  if (renamed) dir.Reindex();  // the entry found under its code-page name is now named in UTF-8
  return index;
}

// An add or edit refused before anything changed: an update the caller began goes on.
void TBaseArchiver::endRefusedAdd() {
  if (updateCount_ > 1) --updateCount_;
  else CancelUpdate();
}

void TBaseArchiver::addSource(const std::string& name, std::uint32_t attributes, std::int64_t unixTime,
                              const std::function<void(TDirItem&)>& attach) {
  requireOpen();
  progress_ = false;
  BeginUpdate();
  try {
    const int index = addFileInit(name);
    if (index >= 0) {
      TDirItem& item = *dir_->Dir().GetItemPtr(index);
      item.header.externalAttributes = attributes;
      if (unixTime != 0) {
        const std::uint32_t dt = DosDateTimeFromUnix(unixTime);
        item.header.time = static_cast<std::uint16_t>(dt & 0xFFFF);
        item.header.date = static_cast<std::uint16_t>(dt >> 16);
      }
      attach(item);
    }
  } catch (const ENameTooLong&) {
    endRefusedAdd();
    throw;
  } catch (const EStandardMemberEncrypted&) {
    endRefusedAdd();
    throw;
  } catch (...) {
    CancelUpdate();  // the half-made entry goes with the update
    throw;
  }
  EndUpdateOrCancel(*this);
}

void TBaseArchiver::editItem(int index, const std::function<void(TArcDirArray& dir)>& change) {
  requireOpen();
  progress_ = false;
  BeginUpdate();
  try {
    if (index < 0 || index >= dir_->Dir().GetCount()) raise(native::kItemIndex);
    change(dir_->Dir());
  } catch (...) {
    endRefusedAdd();
    throw;
  }
  EndUpdateOrCancel(*this);
}

void TBaseArchiver::DeleteItem(int index) {
  editItem(index, [&](TArcDirArray& dir) { dir.DeleteItem(index); });
}

void TBaseArchiver::RenameItem(int index, const std::string& newName) {
  editItem(index, [&](TArcDirArray& dir) {
    std::string stored = newName;
    std::replace(stored.begin(), stored.end(), '\\', '/');
    if (stored.empty()) raise(native::kBlankFileName);
    if (stored.size() > kMaxNameLength) throw ENameTooLong(stored);
    const std::string codePageName = stored;
    TDirItem& item = *dir.GetItemPtr(index);
    // A standard entry (or one named in UTF-8 by another program) takes a new name that is not
    // ASCII in UTF-8, flagged: code-page bytes under the flag would be a broken name.
    const bool utf8Named = IsStandardEntry(item.header.method, item.header.flags) || item.hasUtf8Name();
    bool utf8 = false;
    if (utf8Named) {
      if (auto converted = Utf8NameOf(stored)) {
        if (converted->size() > kMaxNameLength) throw ENameTooLong(*converted);
        stored = std::move(*converted);
        utf8 = true;
      }
    }
    // Two members of one name would leave the second out of every lookup by name, and an
    // extraction of both would write one over the other.
    for (const std::string& name : {stored, codePageName}) {
      const int other = dir.FileExists(name);
      if (other >= 0 && other != index) throw ERenameTaken(stored);
    }
    if (utf8Named)
      item.header.flags = static_cast<std::uint16_t>((item.header.flags & ~kFlagUtf8Name) | (utf8 ? kFlagUtf8Name : 0));
    item.Name = stored;
    item.header.nameLength = static_cast<std::uint16_t>(stored.size());
    // A member written in this update takes its name with it; an old one is copied under it.
    if (!item.Modified) {
      item.Modified = true;
      item.Operation = poRename;
    }
    dir.Reindex();
  });
}

void TBaseArchiver::SetItemComment(int index, const std::string& comment) {
  editItem(index, [&](TArcDirArray& dir) {
    if (comment.size() > 0xFFFF) raise(native::kItemIndex);
    // Only the directory holds entry comments: the member's record stays where it is.
    dir.GetItemPtr(index)->extras().Comment = comment;
  });
}

void TBaseArchiver::AddFromString(const std::string& name, const std::string& text, std::uint32_t attributes,
                                  std::int64_t unixTime) {
  addSource(name, attributes, unixTime, [&](TDirItem& item) {
    TDirItemExtras& x = item.extras();
    x.OwnedSource = std::make_shared<TMemoryStream>(text);
    x.SourceStream = x.OwnedSource.get();
    x.OwnsSource = true;
  });
}

void TBaseArchiver::AddFromBuffer(const std::string& name, const void* buffer, std::size_t count,
                                  std::uint32_t attributes, std::int64_t unixTime) {
  addSource(name, attributes, unixTime, [&](TDirItem& item) {
    TDirItemExtras& x = item.extras();
    x.OwnedSource = std::make_shared<TMemoryStream>(std::string(static_cast<const char*>(buffer), count));
    x.SourceStream = x.OwnedSource.get();
    x.OwnsSource = true;
  });
}

void TBaseArchiver::AddFromStream(const std::string& name, TStream& stream, std::uint32_t position,
                                  std::uint32_t count, std::uint32_t attributes, std::int64_t unixTime) {
  addSource(name, attributes, unixTime, [&](TDirItem& item) {
    if (count == 0) {
      item.extras().SourceStream = &stream;
      item.extras().SourcePosition = static_cast<std::int32_t>(position);
      return;
    }
    const std::int64_t saved = stream.Position();
    auto copy = std::make_shared<TMemoryStream>();
    try {
      stream.SetPosition(position);
      copy->CopyFrom(stream, count);
    } catch (...) {
      stream.SetPosition(saved);
      throw;
    }
    stream.SetPosition(saved);
    TDirItemExtras& x = item.extras();
    x.OwnedSource = copy;
    x.SourceStream = copy.get();
    x.OwnsSource = true;
  });
}

void TBaseArchiver::BeginUpdate() {
  if (updateCount_ == 0) {
    if (!active_) OpenArchive();
    if (!customStream_ && openMode_ != fmCreate && (openMode_ & 3) == fmOpenRead) raise(native::kReadOnly);
    TArcDirArray& dir = dir_->Dir();
    for (int i = 0; i < dir.GetCount(); ++i) {
      TDirItem& item = *dir.GetItemPtr(i);
      item.Modified = false;
      item.SnapshotIndex = i;
    }
    dir_->Snapshot().Assign(dir);
  }
  ++updateCount_;
}

void TBaseArchiver::EndUpdate() {
  if (updateCount_ == 0) return;
  if (updateCount_ == 1) ForceUpdate();
  else --updateCount_;
}

void TBaseArchiver::CancelUpdate() {
  // Entries added in the cancelled update have no records in the file: drop them too.
  if (updateCount_ > 0 && dir_) dir_->Dir().Assign(dir_->Snapshot());
  updateCount_ = 0;
}

}  // namespace brenquil
