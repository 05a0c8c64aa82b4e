// Extracting members to disk below BaseDir. Every member is confined to BaseDir: hostile
// names are refused per member, folders are entered without following links, an existing
// link at the target is replaced rather than written through, and a member replaces the file
// at its place only once it is whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <mutex>
#include <vector>

#include "archive/ansi_case.h"
#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/contained_path.h"
#include "archive/internal/dir_manager.h"
#include "archive/name_codec.h"
#include "archive/internal/records.h"
#include "archive/stream.h"
#include "archive/unique_fd.h"
#include "brenquil/settings.h"

namespace brenquil {
namespace {

std::mutex gArchiveLock;  // held by batch operations for their whole run

// The parts of a contained path ("/" separators only: a backslash left in it is half of a
// two-byte character).
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}


// Creates a file of a new name beside `leaf` in the folder `dirFd` (never through a link) and
// leaves its name in `temporary`; -1 when none can be made.
int CreateBeside(int dirFd, const std::string& leaf, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  // A long leaf is cut so the temporary name stays within the system's limit of a name.
  const std::string stem = "." + leaf.substr(0, 200) + ".part-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(counter.fetch_add(1));
    const int fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void TBaseArchiver::ExtractFiles(const std::string& mask, std::uint32_t attributes, const std::string&) {
  requireOpen();
  requireNoUpdate();
  const TArcDirArray& dir = dir_->Dir();
  // The members to extract are found first, then extracted in order; tags of their own, so
  // that a directory read from a file is not made into entries to be tagged.
  std::vector<int> tagged;
  for (int hit = findFrom(0, mask, attributes); hit >= 0; hit = findFrom(hit + 1, mask, attributes))
    tagged.push_back(hit);

  std::lock_guard<std::mutex> lock(gArchiveLock);
  progress_ = true;
  cancel_ = false;
  const std::string base = BaseDir.empty() ? std::string(".") : BaseDir;
  for (std::size_t t = 0; t < tagged.size() && !cancel_; ++t) {
    const int i = tagged[t];
    const TDirItem entry = dir.GetItem(i);
    const std::string name = entry.Name;
    if (!DoOnConfirmProcessFile(name)) continue;
    for (;;) {
      try {
        extractTaggedFile(i, entry, name, base);
        break;
      } catch (const EArcException& e) {
        FailureAnswer action = FailureAnswer::Abort;
        DoOnProcessFileFailure(name, poExtract, e.NativeError(), e.ErrorCode(), e.what(), action);
        if (action == FailureAnswer::Retry) continue;
        if (action == FailureAnswer::Ignore) break;
        progress_ = false;
        return;
      }
    }
  }
  progress_ = false;
}

void TBaseArchiver::extractTaggedFile(int index, const TDirItem& entry, const std::string& storedName, const std::string& base) {
  std::string name = storedName;
  DoOnExtractFile(name);
  // Names are in the book's code page, file names on disk in UTF-8: 资料.pdf must arrive as
  // 资料.pdf, where the reader and the shell look for it. Names flagged as UTF-8 already are.
  // The check reads the name in its own code page, where a trail byte 0x5C is no separator.
  const bool utf8 = (entry.header.flags & kFlagUtf8Name) != 0;
  const std::string contained = ContainedRelativePath(name, utf8 ? kCodePageUtf8 : settings::kAnsiCodePage);
  if (contained.empty()) raise(native::kCannotCreateFile, {utf8 ? name : AnsiToFileSystem(name)});
  name = utf8 ? contained : AnsiToFileSystem(contained);
  std::vector<std::string> parts = splitPath(name);
  const bool folderEntry = entry.isFolder() || name.back() == '/';
  if (parts.empty()) return;
  if (!Options.CreateDirs) parts.erase(parts.begin(), parts.end() - 1);

  UniqueFd dirFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) raise(native::kCannotCreateDir, {base});
  const std::size_t folders = folderEntry ? parts.size() : parts.size() - 1;
  std::string path = base;
  for (std::size_t k = 0; k < folders; ++k) {
    path += "/" + parts[k];
    if (::mkdirat(dirFd.get(), parts[k].c_str(), 0777) != 0 && errno != EEXIST) raise(native::kCannotCreateDir, {path});
    UniqueFd next(::openat(dirFd.get(), parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) raise(native::kCannotCreateDir, {path});
    dirFd = std::move(next);
  }
  if (folderEntry) return;

  const std::string& leaf = parts.back();
  const std::string target = path + "/" + leaf;
  struct stat st {};
  if (::fstatat(dirFd.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
    const std::int64_t memberTime = UnixFromDosDateTime(entry.header.date, entry.header.time);
    if (!Options.ReplaceReadOnly && (st.st_mode & S_IWUSR) == 0) return;
    switch (Options.OverwriteMode) {
      case omNever: return;
      case omIfNewer: if (memberTime <= st.st_mtime) return; break;
      case omIfOlder: if (memberTime >= st.st_mtime) return; break;
      case omPrompt: {
        bool confirm = true;
        if (OnConfirmOverwrite) OnConfirmOverwrite(*this, target, confirm);
        if (!confirm) return;
        break;
      }
      case omAlways: break;
    }
  }
  // The member is written beside its place and renamed over it only once it is whole: a member
  // that fails or is cancelled leaves the file that was there as it was. The rename replaces a
  // link at the target instead of writing through it.
  std::string temporary;
  const int fd = CreateBeside(dirFd.get(), leaf, temporary);
  if (fd < 0) raise(native::kCannotCreateFile, {target});
  bool ok = false;
  {
    TFileStream file(fd, target);
    auto finish = [&] {
      const std::int64_t t = UnixFromDosDateTime(entry.header.date, entry.header.time);
      const struct timespec times[2] = {{t, 0}, {t, 0}};
      ::futimens(file.Handle(), times);
    };
    try {
      ExtractItem(index, file);
      ok = !cancel_ && !skip_;
    } catch (...) {
      ::unlinkat(dirFd.get(), temporary.c_str(), 0);
      throw;
    }
    finish();
  }
  if (!ok || ::renameat(dirFd.get(), temporary.c_str(), dirFd.get(), leaf.c_str()) != 0) {
    ::unlinkat(dirFd.get(), temporary.c_str(), 0);
    if (ok) raise(native::kCannotCreateFile, {target});
    return;
  }
  if (Options.SetAttributes && (entry.header.externalAttributes & 0x01))
    ::fchmodat(dirFd.get(), leaf.c_str(), 0444, 0);
}

}  // namespace brenquil
