#pragma once

// Memory for a loaded index: tens of megabytes, written once and then read by SQLite in place.
// It takes large pages where the system offers them: on a virtual machine the first touch of
// every small page of a fresh block costs more than decoding the bytes that fill it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace brenquil {

class IndexBytes {
 public:
  IndexBytes() = default;
  // Room for `capacity` bytes, none of them in use yet.
  explicit IndexBytes(std::size_t capacity);
  static IndexBytes CopyOf(const void* data, std::size_t size);

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // Beyond the capacity the bytes move to a larger block; new bytes are not cleared.
  void resize(std::size_t size);

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace brenquil
