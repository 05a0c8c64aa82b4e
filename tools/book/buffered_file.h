#pragma once

// A file written through a buffer. The archive writes a member in pieces of a few bytes and
// goes back to fill in its headers; as system calls those cost more than the bytes themselves,
// and an archive built in memory first costs more still (every page of it is touched twice).
#include <cstdint>
#include <string>

#include "archive/stream.h"

namespace brenquil::tool {

class BufferedFile final : public TStream {
 public:
  // Takes ownership of `fd`, open for reading and writing and empty; `path` names it in errors.
  BufferedFile(int fd, std::string path);
  ~BufferedFile() override;  // writes what is buffered and closes; a failure then is lost
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return base_ + static_cast<std::int64_t>(buffer_.size()); }
  void SetSize(std::int64_t newSize) override;
  void Flush() override;  // to the device
  // Writes what is buffered and closes; EFileError when the file could not take it.
  void Close();

  static constexpr std::size_t kBufferSize = 8u << 20;

 private:
  void spill();
  int fd_;
  std::string path_;
  std::string buffer_;     // the bytes from base_ on; those before are in the file
  std::int64_t base_ = 0;  // the file holds exactly the bytes before it
  std::int64_t position_ = 0;
};

}  // namespace brenquil::tool
