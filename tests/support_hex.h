/*
 * Converts between hex text and byte values for tests, in both directions; output is always
 * lowercase.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil::test {

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  // Letters are lowercased with | 0x20, so 'A' and 'a' both give 10; other characters are not
  // checked.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  // Pairs are read while two characters remain, so an odd trailing character is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  return out;
}

inline std::string ToHex(const std::uint8_t* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
// Works for any container with data() and size(), such as std::string or a byte vector, by reading
// its storage as bytes.
template <typename C>
std::string ToHex(const C& c) { return ToHex(reinterpret_cast<const std::uint8_t*>(c.data()), c.size()); }

}  // namespace brenquil::test
