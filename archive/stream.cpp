/*
 * Implements the streams declared in stream.h over three backings: a growable string, a file
 * descriptor and a read-only window on a file. TStream's ReadBuffer, WriteBuffer and CopyFrom are
 * built on the virtual Read and Write and turn a short transfer into an exception. File errors
 * carry the file name and the system's reason.
 */
#include "archive/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace brenquil {

EFileError::EFileError(const std::string& verb, const std::string& fileName, const std::string& reason)
    : EStreamError("Cannot " + verb + " file \"" + fileName + "\". " + reason), fileName_(fileName), reason_(reason) {}

namespace {
// A full device gets a fixed wording; every other error uses strerror.
std::string writeReason(int error) { return error == ENOSPC ? "no space left on the device" : std::strerror(error); }
}  // namespace

EFWriteError::EFWriteError(const std::string& fileName, int error)
    : EFileError(WholeMessage{},
                 error == ENOSPC ? fileName + ": " + writeReason(error)
                                 : "Cannot write file \"" + fileName + "\". " + writeReason(error),
                 fileName, writeReason(error)) {}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // A zero count succeeds without calling Read at all.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Count 0 means the whole source: it is rewound to 0 and Size() is taken, so an empty source
  // copies nothing and returns 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::size_t kChunk = 1 << 20;
  // The buffer never exceeds 1 MiB. A source shorter than count makes ReadBuffer throw EReadError
  // after the earlier chunks have been written.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, kChunk)));
  std::int64_t left = count;
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

// --- memory ---

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // The position may lie past the end after a Seek; reading there gives 0.
  if (position_ >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (position_ == data_.size()) {
    data_.append(static_cast<const char*>(buffer), count);  // the usual case: no zero fill first
  } else {
    // Writing after a seek past the end zero-fills the gap: at position 10 in 4 bytes, writing 2
    // leaves 12 bytes with bytes 4..9 zero.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
  }
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(data_.size());
  const std::int64_t target = base + offset;
  if (target < 0) throw EStreamError("Invalid stream position");
  // Seeking past the end is allowed; only a negative target throws.
  position_ = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  data_.resize(static_cast<std::size_t>(newSize));
  // Shrinking pulls the position back to the new end.
  position_ = std::min(position_, data_.size());
}

// --- file ---

namespace {

int openForMode(const std::string& fileName, std::uint16_t mode) {
  // fmCreate is tested first: its low two bits are 3, which matches neither access mode below.
  if (mode == fmCreate) {
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EFCreateError(fileName, std::strerror(errno));
    return fd;
  }
  int flags = O_RDONLY;
  // Only the low two bits choose access; share flags are ignored, and any other value opens
  // read-only.
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(fileName, std::strerror(errno));
  return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode)
    : fd_(openForMode(fileName, mode)), fileName_(fileName) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFReadError(fileName_, std::strerror(errno));  // not a short file
    // End of file ends the loop, so the count returned may be short.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFWriteError(fileName_, errno);
    // A write of 0 bytes ends the loop and returns short, which WriteBuffer turns into
    // EWriteError.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Beginning ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position");
  return r;
}

std::int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EStreamError(std::strerror(errno));
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t newSize) {
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) throw EStreamError(std::strerror(errno));
  // Cutting below the position moves it to the new end; extending leaves it where it is.
  if (Position() > newSize) SetPosition(newSize);
}

void TFileStream::Flush() {
  // EINVAL, EROFS: a device that keeps nothing to flush.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw EFileError("flush", fileName_, std::strerror(errno));
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  // fd_ is cleared before close, so the destructor cannot close the same number again even when
  // this throws.
  const int fd = std::exchange(fd_, -1);
  // After EINTR the descriptor is gone all the same, and nothing is known to be lost.
  if (::close(fd) != 0 && errno != EINTR) throw EFileError("close", fileName_, std::strerror(errno));
}

// --- read-only file ---

TReadOnlyFileStream::TReadOnlyFileStream(const std::string& fileName) : fileName_(fileName) {
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError(fileName, std::strerror(errno));
  struct stat st {};
  // A throwing constructor runs no destructor, so the descriptor is closed here.
  if (::fstat(fd_, &st) != 0) {
    ::close(fd_);
    throw EFOpenError(fileName, std::strerror(errno));
  }
  size_ = st.st_size;
}

TReadOnlyFileStream::TReadOnlyFileStream(const std::string& fileName, std::int64_t offset, std::int64_t length)
    : TReadOnlyFileStream(fileName) {
  // The delegated constructor has finished, so the destructor will run on a throw; fd_ is set to
  // -1 after closing so it is not closed twice.
  if (offset < 0 || length < 0) {
    ::close(fd_);
    fd_ = -1;
    throw EStreamError("Invalid stream window");
  }
  // The window is cut at the file's end: a 1000-byte file with offset 900 and length 500 shows 100
  // bytes.
  offset_ = std::min(offset, size_);
  size_ = std::min(length, size_ - offset_);
}

TReadOnlyFileStream::~TReadOnlyFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TReadOnlyFileStream::Read(void* buffer, std::size_t count) {
  if (position_ >= size_) return 0;
  // Reads stop at the window's end.
  count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
  std::size_t done = 0;
  while (done < count) {
    // pread leaves the descriptor's own offset alone, so the stream's position lives only in
    // position_.
    const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(offset_ + position_ + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFReadError(fileName_, std::strerror(errno));  // not a short file
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

std::size_t TReadOnlyFileStream::Write(const void*, std::size_t) { return 0; }

std::int64_t TReadOnlyFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = position_;
  if (origin == SeekOrigin::End) base = size_;
  // Positions past the window's end are allowed; reads there return 0.
  if (base + offset < 0) throw EStreamError("Invalid stream position");
  position_ = base + offset;
  return position_;
}

void TReadOnlyFileStream::SetSize(std::int64_t) { throw EStreamError("Stream is read-only"); }

}  // namespace brenquil
