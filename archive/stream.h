#pragma once

// Byte streams that books and archives are read from and written to: Read/Write move the
// position and return the bytes actually transferred; ReadBuffer/WriteBuffer insist on the full
// count and throw EReadError/EWriteError otherwise; SetSize cuts or extends. A file stream whose
// device fails a read throws EFReadError instead of returning short, so EReadError always means
// that the data ended early.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_error.h"

namespace brenquil {

// A stream's errors: what a read, write, seek or resize could not do. Distinct from the archive
// layer's EArcException, of the same family, so a caller may catch either or both.
class EStreamError : public EArchiveError {
 public:
  using EArchiveError::EArchiveError;
};
class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
};
// A file named by the caller that could not be opened, created or read: "Cannot <verb> file
// \"<name>\". <the system's reason>".
class EFileError : public EStreamError {
 public:
  EFileError(const std::string& verb, const std::string& fileName, const std::string& reason);
  const std::string& FileName() const { return fileName_; }
  struct WholeMessage {};
  EFileError(WholeMessage, const std::string& message, const std::string& fileName, const std::string& reason)
      : EStreamError(message), fileName_(fileName), reason_(reason) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string fileName_;
  std::string reason_;
};
class EFOpenError : public EFileError {
 public:
  EFOpenError(const std::string& fileName, const std::string& reason) : EFileError("open", fileName, reason) {}
};
class EFCreateError : public EFileError {
 public:
  EFCreateError(const std::string& fileName, const std::string& reason) : EFileError("create", fileName, reason) {}
};
class EFReadError : public EFileError {
 public:
  EFReadError(const std::string& fileName, const std::string& reason) : EFileError("read", fileName, reason) {}
};
// A write the device refused. A full device reads "<name>: no space left on the device".
class EFWriteError : public EFileError {
 public:
  EFWriteError(const std::string& fileName, int error);
};

enum class SeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;
  virtual void SetSize(std::int64_t newSize) = 0;
  // Pushes written bytes to the device; a no-op for memory.
  virtual void Flush() {}

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Beginning); }
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteString(const std::string& bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Copies `count` bytes from `source`'s position (count 0: the whole source from 0).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t newSize) override;

  const std::string& DataString() const { return data_; }
  std::string& DataString() { return data_; }

 private:
  std::string data_;
  std::size_t position_ = 0;
};

// Open modes of file streams.
enum FileMode : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

// Swallows what is written to it: a destination for testing members without keeping them.
class TNullStream : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
  std::int64_t Size() override { return 0; }
  void SetSize(std::int64_t) override {}
};

// A file opened by name with a file mode; fmCreate creates or truncates.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  std::size_t Read(void* buffer, std::size_t count) override;
  // EFWriteError when the device refuses the bytes (a full disk); never returns short silently.
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t newSize) override;
  // EFileError when the device refuses: the written bytes may not be on it.
  void Flush() override;
  // Closes the file now and reports what closing found (a write the device could not finish);
  // the destructor closes silently. The stream is not to be used afterwards.
  void Close();
  const std::string& FileName() const { return fileName_; }
  int Handle() const { return fd_; }
  // Takes ownership of an open descriptor.
  TFileStream(int fd, std::string fileName) : fd_(fd), fileName_(std::move(fileName)) {}

 protected:
  int fd_ = -1;
  std::string fileName_;
};

// Read-only view of a file that reads with pread at its own position and never holds the
// file in memory, so books of hundreds of megabytes open without a copy. A window shows
// only `length` bytes from `offset` (cut at the file's end) as a stream of its own, as a
// book appended to a program file must look to the archive.
class TReadOnlyFileStream : public TStream {
 public:
  explicit TReadOnlyFileStream(const std::string& fileName);
  TReadOnlyFileStream(const std::string& fileName, std::int64_t offset, std::int64_t length);
  ~TReadOnlyFileStream() override;
  TReadOnlyFileStream(const TReadOnlyFileStream&) = delete;
  TReadOnlyFileStream& operator=(const TReadOnlyFileStream&) = delete;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;  // always 0
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t newSize) override;  // throws EStreamError

 private:
  int fd_ = -1;
  std::string fileName_;
  std::int64_t offset_ = 0;  // of the window in the file
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace brenquil
