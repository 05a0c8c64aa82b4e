/*
 * Computes RIPEMD digests of a byte string with Crypto++ into fixed-size arrays, one instantiation
 * per digest length.
 */
#include "archive/crypto/digest.h"

#include <cryptopp/ripemd.h>

namespace brenquil {
namespace {

template <typename Hash, std::size_t N>
std::array<std::uint8_t, N> digestOf(std::string_view data) {
  // Fails the build if the array size differs from the hash's digest size.
  static_assert(Hash::DIGESTSIZE == N);
  std::array<std::uint8_t, N> out{};
  Hash hash;
  hash.CalculateDigest(out.data(), reinterpret_cast<const CryptoPP::byte*>(data.data()), data.size());
  return out;
}

}  // namespace

std::array<std::uint8_t, 16> RipeMD128(std::string_view data) { return digestOf<CryptoPP::RIPEMD128, 16>(data); }
std::array<std::uint8_t, 32> RipeMD256(std::string_view data) { return digestOf<CryptoPP::RIPEMD256, 32>(data); }

}  // namespace brenquil
