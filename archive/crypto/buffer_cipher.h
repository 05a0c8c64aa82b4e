#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/crypto/algorithms.h"

namespace brenquil {

// The buffer cipher of encrypted members: the key is the algorithm's RIPEMD digest of the
// password cut to the cipher's key size, the IV a block of 0xFF bytes, the chaining cmCTS.
// Every call starts from a fresh state, so equal buffers give equal cipher text.
// Transforms `length` bytes in place. False when the cipher could not be set up; an algorithm
// above 7 leaves the bytes unchanged and returns true.
bool EncipherBuffer(int algorithm, std::uint8_t* data, std::size_t length, std::string_view password);
bool DecipherBuffer(int algorithm, std::uint8_t* data, std::size_t length, std::string_view password);

// The key bytes the buffer cipher derives from a password for an algorithm 0-7.
std::vector<std::uint8_t> CipherKeyFromPassword(TArcCryptoAlgorithm algorithm, std::string_view password);

class BlockCipher;

// cmCTS over a keyed block cipher with an IV of 0xFF bytes; exposed for tests and benchmarks.
void CtsEncipher(const BlockCipher& cipher, std::uint8_t* data, std::size_t length);
void CtsDecipher(const BlockCipher& cipher, std::uint8_t* data, std::size_t length);

}  // namespace brenquil
