/*
 * Turns a password and an algorithm number into a keyed block cipher and runs cmCTS over a buffer
 * in place. The key is a RIPEMD digest cut to the algorithm's key size, and the cipher comes from
 * MakeBlockCipher. CtsEncipher or CtsDecipher pass the whole blocks to the cipher's own loop, then
 * finishPartial covers a shorter tail.
 */
#include "archive/crypto/buffer_cipher.h"

#include <algorithm>
#include <array>
#include <exception>

#include "archive/crypto/block_cipher.h"
#include "archive/crypto/digest.h"

namespace brenquil {
namespace {

constexpr std::size_t kMaxBlock = 24;  // triple DES works on 24-byte blocks

// Goes byte by byte because the tail can be any length from 1 up to one less than a block, while
// XorWords needs multiples of 8.
void xorInto(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) dst[i] ^= src[i];
}

// The tail shorter than a block is XORed with E(F) and F moves on by E(F).
void finishPartial(const BlockCipher& cipher, std::uint8_t* data, std::size_t n, std::uint8_t* f) {
  // Sized for the largest block; encryptBlock fills only blockSize() bytes of it.
  std::array<std::uint8_t, kMaxBlock> e{};
  cipher.encryptBlock(f, e.data());
  xorInto(data, e.data(), n);
  XorWords(f, e.data(), cipher.blockSize());
}

template <typename Transform>
bool runBufferCipher(int algorithm, std::uint8_t* data, std::size_t length, std::string_view password,
                     Transform transform) {
  // An algorithm number out of range leaves the bytes as they are and counts as success. Any
  // std::exception from key derivation or cipher set-up becomes false.
  if (algorithm < 0 || algorithm >= kCryptoAlgorithmCount) return true;
  try {
    const auto alg = static_cast<TArcCryptoAlgorithm>(algorithm);
    const std::vector<std::uint8_t> key = CipherKeyFromPassword(alg, password);
    const auto cipher = MakeBlockCipher(alg, key);
    transform(*cipher, data, length);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::vector<std::uint8_t> CipherKeyFromPassword(TArcCryptoAlgorithm algorithm, std::string_view password) {
  const CipherTraits traits = TraitsOf(algorithm);
  std::vector<std::uint8_t> key;
  if (traits.ripemd256) {
    const auto d = RipeMD256(password);
    key.assign(d.begin(), d.end());
  } else {
    const auto d = RipeMD128(password);
    key.assign(d.begin(), d.end());
  }
  // For example caDES_Single cuts a 16-byte RIPEMD-128 digest to 8 bytes, while caRijndael_256
  // keeps all 32 bytes of RIPEMD-256.
  key.resize(std::min(key.size(), traits.maxKeySize));
  // Triple DES takes 24 key bytes; a 16-byte digest leaves the third DES key zero.
  if (algorithm == caDES_Triple) key.resize(24, 0);
  return key;
}

void CtsEncipher(const BlockCipher& cipher, std::uint8_t* data, std::size_t length) {
  const std::size_t b = cipher.blockSize();
  std::array<std::uint8_t, kMaxBlock> f;
  f.fill(0xFF);
  const std::size_t blocks = length / b;
  cipher.ctsEncipherBlocks(data, blocks, f.data());
  // The tail uses only encryptBlock, so the same step serves both directions. With AES and 37
  // bytes, blocks is 2 and the last 5 bytes are XORed with E(F).
  if (blocks * b < length) finishPartial(cipher, data + blocks * b, length - blocks * b, f.data());
}

void CtsDecipher(const BlockCipher& cipher, std::uint8_t* data, std::size_t length) {
  const std::size_t b = cipher.blockSize();
  std::array<std::uint8_t, kMaxBlock> f;
  f.fill(0xFF);
  const std::size_t blocks = length / b;
  cipher.ctsDecipherBlocks(data, blocks, f.data());
  if (blocks * b < length) finishPartial(cipher, data + blocks * b, length - blocks * b, f.data());
}

bool EncipherBuffer(int algorithm, std::uint8_t* data, std::size_t length, std::string_view password) {
  return runBufferCipher(algorithm, data, length, password, CtsEncipher);
}

bool DecipherBuffer(int algorithm, std::uint8_t* data, std::size_t length, std::string_view password) {
  return runBufferCipher(algorithm, data, length, password, CtsDecipher);
}

}  // namespace brenquil
