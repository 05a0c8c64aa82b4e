/*
 * Decrypts bytes with three 32-bit keys that each plaintext byte updates: k0 by a CRC-32 step, k1
 * from k0's low byte by multiply and add, and k2 by a CRC step of k1's top byte. The keystream
 * byte is derived from k2. ZipInitPassword seeds the keys from the password and checks them
 * against an encrypted header.
 */
#include "archive/internal/zip_crypto.h"

#include <zlib.h>

namespace brenquil {
namespace {

std::uint32_t crcByte(std::uint32_t crc, std::uint8_t b) {
  // zlib's CRC-32 table, fetched once on first use.
  static const auto* table = get_crc_table();
  return static_cast<std::uint32_t>(table[(crc ^ b) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

TZipKey::TZipKey(std::string_view password) {
  for (const char c : password) update(static_cast<std::uint8_t>(c));
}

void TZipKey::update(std::uint8_t plain) {
  k0 = crcByte(k0, plain);
  k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
  k2 = crcByte(k2, static_cast<std::uint8_t>(k1 >> 24));
}

std::uint8_t TZipKey::decryptByte(std::uint8_t cipher) {
  const std::uint32_t t = (k2 | 2) & 0xFFFF;  // unsigned: the product exceeds an int
  const auto plain = static_cast<std::uint8_t>(cipher ^ static_cast<std::uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF));
  update(plain);
  return plain;
}

void TZipKey::decrypt(std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) data[i] = decryptByte(data[i]);
}

bool ZipInitPassword(const std::uint8_t* header, std::string_view password, std::uint8_t checkByte, TZipKey& key) {
  key = TZipKey(password);
  std::uint8_t last = 0;
  // Every header byte is decrypted to advance the keys, but only the last is compared with
  // checkByte.
  for (std::size_t i = 0; i < kZipKeyHeaderSize; ++i) last = key.decryptByte(header[i]);
  return last == checkByte;
}

}  // namespace brenquil
