#include "tools/book/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "archive/stream.h"

namespace brenquil::tool {

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path at = path;
  // As the system itself gives up on a loop of links.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return at.string();
}

FileReplacement::FileReplacement(const std::string& path) : path_(path), target_(FollowLinks(path)) {
  const std::filesystem::path target(target_);
  const std::filesystem::path folder = target.parent_path();
  temporary_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_.reset(::mkostemp(temporary_.data(), O_CLOEXEC));
  if (!fd_.valid()) throw EFCreateError(path_, std::strerror(errno));
}

FileReplacement::~FileReplacement() {
  fd_.reset();
  if (!committed_) ::unlink(temporary_.c_str());
}

void FileReplacement::commit() {
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) {
    ::chmod(temporary_.c_str(), old.st_mode & 07777);
    // Only the superuser may give a file away; anyone may keep a group they belong to.
    const bool owned = ::chown(temporary_.c_str(), old.st_uid, old.st_gid) == 0 ||
                       ::chown(temporary_.c_str(), static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);  // otherwise the file is ours, as any new file would be
    ::chmod(temporary_.c_str(), old.st_mode & 07777);  // chown clears set-id bits
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary_.c_str(), 0666 & ~mask);  // mkstemp makes it private
  }
  rename();
}

void FileReplacement::commit(unsigned mode) {
  ::chmod(temporary_.c_str(), static_cast<mode_t>(mode));
  rename();
}

void FileReplacement::rename() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw EFCreateError(path_, std::strerror(errno));
  committed_ = true;
}

}  // namespace brenquil::tool
