#pragma once

// The traditional stream cipher of standard ZIP archives (decryption only).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenquil {

struct TZipKey {
  std::uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;

  explicit TZipKey(std::string_view password);
  void update(std::uint8_t plain);
  std::uint8_t decryptByte(std::uint8_t cipher);
  void decrypt(std::uint8_t* data, std::size_t length);
};

inline constexpr std::size_t kZipKeyHeaderSize = 12;

// Initialises the key from the password and runs it over the 12-byte encryption header.
// The password matches when the last plain header byte equals `checkByte` (the high byte of
// the CRC-32, or of the time field when a data descriptor follows the member).
bool ZipInitPassword(const std::uint8_t* header, std::string_view password, std::uint8_t checkByte, TZipKey& key);

}  // namespace brenquil
