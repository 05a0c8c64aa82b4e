#pragma once

// Little-endian field writers and a bounds-checked reader for the RVF format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenquil::rvf {

class ByteWriter {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }
  // Length-prefixed bytes: u32 length, then the bytes.
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  void blob(const std::vector<std::uint8_t>& b) {
    u32(static_cast<std::uint32_t>(b.size()));
    raw(b.data(), b.size());
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Every read checks what remains first; a failed read leaves the reader failed for good, so a
// caller may read a whole record and test ok() once.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  void fail() { ok_ = false; p_ = end_; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  bool raw(void* out, std::size_t n) {
    if (!ok_ || n > remaining()) { fail(); return false; }
    for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(out)[i] = p_[i];
    p_ += n;
    return true;
  }
  std::string str() {
    const std::uint32_t n = u32();
    if (!ok_ || n > remaining()) { fail(); return {}; }
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  std::vector<std::uint8_t> blob() {
    const std::uint32_t n = u32();
    if (!ok_ || n > remaining()) { fail(); return {}; }
    std::vector<std::uint8_t> b(p_, p_ + n);
    p_ += n;
    return b;
  }
  // A record count, refused when the records could not fit in what remains at their minimum size.
  std::uint32_t count(std::size_t minRecordSize) {
    const std::uint32_t n = u32();
    if (ok_ && n > remaining() / minRecordSize) fail();
    return ok_ ? n : 0;
  }

 private:
  std::uint64_t le(std::size_t n) {
    if (!ok_ || n > remaining()) { fail(); return 0; }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
    p_ += n;
    return v;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

}  // namespace brenquil::rvf
