#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "archive/crypto/algorithms.h"

namespace brenquil {

// One keyed block transform. Blocks are blockSize() bytes; in and out may be the same buffer.
class BlockCipher {
 public:
  virtual ~BlockCipher() = default;
  virtual std::size_t blockSize() const = 0;
  virtual void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const = 0;
  virtual void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const = 0;
  // Decrypts `count` independent blocks; ciphers with a pipelined path override it.
  virtual void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const;

  // cmCTS over `count` whole blocks in place, with the feedback register `f` (blockSize() bytes)
  // carried in and out. Encipher: C = E(P xor F), F = C xor F. Decipher: P = D(C) xor F,
  // F = C xor F. Library ciphers override these with tighter loops.
  virtual void ctsEncipherBlocks(std::uint8_t* data, std::size_t count, std::uint8_t* f) const;
  virtual void ctsDecipherBlocks(std::uint8_t* data, std::size_t count, std::uint8_t* f) const;
};

// dst ^= src over n bytes, n a multiple of 8.
void XorWords(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);

struct CipherTraits {
  std::size_t blockSize;
  std::size_t maxKeySize;
  bool ripemd256;  // key hash: RIPEMD-256 when true, RIPEMD-128 otherwise
};

// Properties of an algorithm 0-7 (anything else is out of contract).
CipherTraits TraitsOf(TArcCryptoAlgorithm algorithm);

// A cipher keyed with exactly these key bytes (at most maxKeySize of the algorithm).
// Throws std::runtime_error when the library refuses the key.
std::unique_ptr<BlockCipher> MakeBlockCipher(TArcCryptoAlgorithm algorithm, std::span<const std::uint8_t> key);

}  // namespace brenquil
