/*
 * Keeps the tail of the file in memory: buffer_ holds the bytes from base_ on, and everything
 * before base_ is already in the descriptor, so Size is base_ plus the buffer's length. Reads and
 * writes before base_ go straight to the file with pread and pwrite at position_, while those from
 * base_ on copy into or out of the buffer. spill writes the buffer out and moves base_ past it
 * when the buffer reaches kBufferSize, and on Flush and Close. Seek only moves position_.
 */
#include "tools/book/buffered_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace brenquil::tool {

namespace {

// pwrite may take fewer bytes than asked, so this loops on the rest; EINTR retries the same piece,
// and a return of zero is reported as "no room" instead of looping forever.
void writeAt(int fd, const char* data, std::size_t count, std::int64_t at, const std::string& path) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EFileError("write", path, n < 0 ? std::strerror(errno) : "no room");
    data += n;
    count -= static_cast<std::size_t>(n);
    at += n;
  }
}

}  // namespace

BufferedFile::BufferedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

BufferedFile::~BufferedFile() {
  try {
    Close();
  } catch (...) {
  }
}

void BufferedFile::spill() {
  writeAt(fd_, buffer_.data(), buffer_.size(), base_, path_);
  base_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();  // keeps its pages for the next bytes
}

std::size_t BufferedFile::Read(void* buffer, std::size_t count) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count && position_ < base_) {  // from the file
    // Only up to base_ is read from the file, since the bytes from base_ on live in the buffer and
    // may not be in the file yet.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count - done), base_ - position_));
    const ssize_t n = ::pread(fd_, out + done, want, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFReadError(path_, std::strerror(errno));
    // A short file ends the read early with what was read so far.
    if (n == 0) return done;
    done += static_cast<std::size_t>(n);
    position_ += n;
  }
  // The buffered part is copied in one step. For example, with base_ 100, a 50-byte buffer,
  // position_ 120 and 100 bytes wanted, at is 20 and 30 bytes are copied. A position at or past
  // Size, after a Seek beyond the end, copies nothing.
  if (done < count && position_ < Size()) {
    const auto at = static_cast<std::size_t>(position_ - base_);
    const std::size_t n = std::min(count - done, buffer_.size() - at);
    std::memcpy(out + done, buffer_.data() + at, n);
    done += n;
    position_ += static_cast<std::int64_t>(n);
  }
  return done;
}

std::size_t BufferedFile::Write(const void* buffer, std::size_t count) {
  const char* in = static_cast<const char*>(buffer);
  const std::size_t total = count;
  if (position_ < base_) {  // going back to what is already in the file: a header filled in late
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), base_ - position_));
    writeAt(fd_, in, n, position_, path_);
    in += n;
    count -= n;
    position_ += static_cast<std::int64_t>(n);
  }
  if (count == 0) return total;
  const auto at = static_cast<std::size_t>(position_ - base_);
  if (at + count > buffer_.size()) buffer_.resize(at + count);  // past the end: zeros between
  std::memcpy(buffer_.data() + at, in, count);
  position_ += static_cast<std::int64_t>(count);
  // The write is copied whole before spilling, so one spill can exceed kBufferSize by up to one
  // write.
  if (buffer_.size() >= kBufferSize) spill();
  return total;
}

std::int64_t BufferedFile::Seek(std::int64_t offset, SeekOrigin origin) {
  // No upper bound is checked: a position past Size is allowed, and a later Write fills the gap
  // with zeros.
  const std::int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position_ : Size();
  if (base + offset < 0) throw EStreamError("Invalid stream position");
  position_ = base + offset;
  return position_;
}

void BufferedFile::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  // Within the buffered range only the buffer changes. Below base_, the file is truncated and the
  // buffer is dropped, so base_ again marks the end of what the file holds.
  if (newSize >= base_) {
    buffer_.resize(static_cast<std::size_t>(newSize - base_));
  } else {
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) throw EStreamError(std::strerror(errno));
    base_ = newSize;
    buffer_.clear();
  }
  position_ = std::min(position_, newSize);
}

void BufferedFile::Flush() {
  spill();
  // EINVAL and EROFS from fsync are not failures here.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) throw EFileError("flush", path_, std::strerror(errno));
}

void BufferedFile::Close() {
  if (fd_ < 0) return;
  try {
    // If spilling fails, the descriptor is still closed and fd_ set to -1 before the error is
    // rethrown, so the destructor's Close returns at once.
    spill();
  } catch (...) {
    ::close(std::exchange(fd_, -1));
    throw;
  }
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) throw EFileError("close", path_, std::strerror(errno));
}

}  // namespace brenquil::tool
