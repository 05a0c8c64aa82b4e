/*
 * Derives a book's key from its size and its leading and trailing edges: KeyOf feeds these to
 * SHA-256 and hex-encodes part of the digest. BookKey wraps KeyOf so the stream is sought back to
 * 0 both after success and when a read throws.
 */
#include "reading/core/book_key.h"

#include <cryptopp/sha.h>

#include <array>
#include <cstdint>
#include <vector>

namespace brenquil {
namespace {

constexpr std::size_t kKeyBytes = 16;

// Reads `count` bytes from the absolute offset `from` and hashes them. The caller's buffer is
// reused across both edges, so it is allocated at most twice.
void HashRange(TStream& book, CryptoPP::SHA256& hash, std::int64_t from, std::size_t count,
               std::vector<std::uint8_t>& buffer) {
  buffer.resize(count);
  book.Seek(from, SeekOrigin::Beginning);
  book.ReadBuffer(buffer.data(), count);
  hash.Update(buffer.data(), count);
}

std::string KeyOf(TStream& book) {
  const std::int64_t size = book.Size();
  CryptoPP::SHA256 hash;
  std::array<std::uint8_t, 8> sizeBytes{};
  // The size goes in little-endian: byte i is bits 8i to 8i+7. A size of 0x0102 gives 02 01 00 00
  // 00 00 00 00.
  for (std::size_t i = 0; i < sizeBytes.size(); ++i)
    sizeBytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (8 * i));
  hash.Update(sizeBytes.data(), sizeBytes.size());

  std::vector<std::uint8_t> buffer;
  constexpr auto edge = static_cast<std::int64_t>(kBookKeyEdgeBytes);
  // A book of at most 128 KiB is hashed once as a whole, so its two edges never overlap; a
  // zero-size book hashes only its size bytes. For example, a 200 KiB book hashes 0–64 KiB and
  // then 136–200 KiB.
  if (size <= 2 * edge) {
    if (size > 0) HashRange(book, hash, 0, static_cast<std::size_t>(size), buffer);
  } else {
    HashRange(book, hash, 0, kBookKeyEdgeBytes, buffer);
    HashRange(book, hash, size - edge, kBookKeyEdgeBytes, buffer);
  }

  std::array<std::uint8_t, CryptoPP::SHA256::DIGESTSIZE> digest{};
  hash.Final(digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  // Of the 32 digest bytes only the first 16 are used, each written high nibble first, which gives
  // 32 characters.
  for (std::size_t i = 0; i < kKeyBytes; ++i) {
    key += kHex[digest[i] >> 4];
    key += kHex[digest[i] & 0xf];
  }
  return key;
}

}  // namespace

std::string BookKey(TStream& book) {
  try {
    std::string key = KeyOf(book);
    book.Seek(0, SeekOrigin::Beginning);
    return key;
  } catch (...) {
    try {
      // If rewinding also throws, that second error is swallowed so the bare throw rethrows the
      // read failure.
      book.Seek(0, SeekOrigin::Beginning);
    } catch (...) {  // the first failure is the one worth reporting
    }
    throw;
  }
}

}  // namespace brenquil
