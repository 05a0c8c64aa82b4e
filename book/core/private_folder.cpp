/*
 * Creates, or takes over, a per-user folder.
 */
#include "book/core/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.h"

namespace brenquil {

std::string EnsurePrivateFolder(const std::string& base, const std::string& name) {
  const std::string path = base + "/" + name;
  // An existing path is accepted here and is checked below.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw Error(ErrorKind::File, "Cannot create directory \"" + path + "\": " + std::strerror(errno));
  struct stat st {};
  // lstat does not follow links, so a symbolic link fails the directory test below.
  if (lstat(path.c_str(), &st) != 0) throw Error(ErrorKind::File, "Cannot create directory \"" + path + "\"");
  // The folder must belong to the effective user.
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    throw Error(ErrorKind::File, "The folder \"" + path + "\" is not this user's own folder");
  // Any group or other permission bits are removed.
  if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0)
    throw Error(ErrorKind::File, "Cannot make the folder \"" + path + "\" private");
  return path;
}

}  // namespace brenquil
