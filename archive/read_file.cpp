/*
 * Opens the file read-only, reserves the reported size of a regular file as a hint, then reads 64
 * KiB chunks until read returns 0, retrying on EINTR. UniqueFd closes the descriptor on every
 * path, throws included.
 */
#include "archive/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/stream.h"
#include "archive/unique_fd.h"

namespace brenquil {

std::string ReadFileBytes(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) throw EFOpenError(path, std::strerror(errno));
  const int fd = file.get();
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFReadError(path, std::strerror(errno));
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace brenquil
