#include "archive/crypto/block_cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "archive/archive_error.h"

namespace brenquil {

void BlockCipher::decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
  const std::size_t b = blockSize();
  for (std::size_t i = 0; i < count; ++i) decryptBlock(in + i * b, out + i * b);
}

void XorWords(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // 16-byte chunks keep stores and the cipher's 16-byte loads of the same register aligned,
  // so the processor can forward them.
  typedef std::uint8_t V16 __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    V16 a, b;
    std::memcpy(&a, dst + i, 16);
    std::memcpy(&b, src + i, 16);
    a ^= b;
    std::memcpy(dst + i, &a, 16);
  }
  for (; i < n; i += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a ^= b;
    std::memcpy(dst + i, &a, 8);
  }
}

void BlockCipher::ctsEncipherBlocks(std::uint8_t* data, std::size_t count, std::uint8_t* f) const {
  const std::size_t b = blockSize();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = data + i * b;
    XorWords(p, f, b);
    encryptBlock(p, p);
    XorWords(f, p, b);
  }
}

void BlockCipher::ctsDecipherBlocks(std::uint8_t* data, std::size_t count, std::uint8_t* f) const {
  const std::size_t b = blockSize();
  std::uint8_t c[32];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = data + i * b;
    std::memcpy(c, p, b);
    decryptBlock(p, p);
    XorWords(p, f, b);
    XorWords(f, c, b);
  }
}

namespace {

// Wraps a library cipher; the key bytes are used as given (the library pads AES keys itself
// only for the standard lengths, so the caller passes 16 or 32 bytes).
template <typename Cipher>
class LibraryCipher final : public BlockCipher {
 public:
  explicit LibraryCipher(std::span<const std::uint8_t> key)
      : enc_(key.data(), key.size()), dec_(key.data(), key.size()) {}
  std::size_t blockSize() const override { return Cipher::BLOCKSIZE; }
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const override { enc_.ProcessBlock(in, out); }
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const override { dec_.ProcessBlock(in, out); }
  void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const override {
    if (count != 0) dec_.AdvancedProcessBlocks(in, nullptr, out, count * Cipher::BLOCKSIZE, 0);
  }

  // C[i] = E(P[i] xor F[i-1]) with F[i-1] = F[i-2] xor C[i-1] is computed as
  // E((P[i] xor F[i-2]) xor C[i-1]): the first XOR is off the critical path, and the cipher
  // reads C[i-1] straight from its last output, as plain CBC does.
  void ctsEncipherBlocks(std::uint8_t* data, std::size_t count, std::uint8_t* f) const override {
    constexpr std::size_t b = Cipher::BLOCKSIZE;
    if (count == 0) return;
    constexpr auto kXorInput = CryptoPP::BlockTransformation::BT_XorInput;
    enc_.AdvancedProcessBlocks(data, f, data, b, kXorInput);
    alignas(16) std::uint8_t g[b];  // F[i-2]
    alignas(16) std::uint8_t in[b];
    std::memcpy(g, f, b);
    for (std::size_t i = 1; i < count; ++i) {
      std::uint8_t* p = data + i * b;
      const std::uint8_t* prev = p - b;
      std::memcpy(in, p, b);
      XorWords(in, g, b);
      enc_.AdvancedProcessBlocks(in, prev, p, b, kXorInput);
      XorWords(g, prev, b);
    }
    XorWords(g, data + (count - 1) * b, b);
    std::memcpy(f, g, b);
  }

  // The feedback register depends only on the cipher text: compute a batch of registers
  // first, then decrypt the whole batch through the library's multi-block path.
  void ctsDecipherBlocks(std::uint8_t* data, std::size_t count, std::uint8_t* f) const override {
    constexpr std::size_t b = Cipher::BLOCKSIZE;
    constexpr std::size_t kBatch = 256;
    alignas(16) std::uint8_t feedback[kBatch * b];
    while (count != 0) {
      const std::size_t n = std::min(count, kBatch);
      for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(feedback + i * b, f, b);
        XorWords(f, data + i * b, b);
      }
      dec_.AdvancedProcessBlocks(data, feedback, data, n * b, 0);
      data += n * b;
      count -= n;
    }
  }

 private:
  typename Cipher::Encryption enc_;
  typename Cipher::Decryption dec_;
};

// Three-key DES over a 24-byte block: three DES passes over the three 8-byte sub-blocks, with the
// second word of sub-block 0 and the first word of sub-block 1 exchanged between passes.
class TripleDes24 final : public BlockCipher {
 public:
  explicit TripleDes24(std::span<const std::uint8_t> key) {
    std::array<std::uint8_t, 24> k{};
    std::memcpy(k.data(), key.data(), std::min<std::size_t>(key.size(), k.size()));
    for (int i = 0; i < 3; ++i) {
      enc_[i].SetKey(k.data() + 8 * i, 8);
      dec_[i].SetKey(k.data() + 8 * i, 8);
    }
  }
  std::size_t blockSize() const override { return 24; }

  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const override {
    std::uint8_t b[24];
    std::memcpy(b, in, 24);
    pass(enc_[0], b);
    swapWords(b);
    pass(dec_[1], b);
    swapWords(b);
    pass(enc_[2], b);
    std::memcpy(out, b, 24);
  }
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const override {
    std::uint8_t b[24];
    std::memcpy(b, in, 24);
    pass(dec_[2], b);
    swapWords(b);
    pass(enc_[1], b);
    swapWords(b);
    pass(dec_[0], b);
    std::memcpy(out, b, 24);
  }

 private:
  static void pass(const CryptoPP::BlockTransformation& t, std::uint8_t* b) {
    for (int i = 0; i < 3; ++i) t.ProcessBlock(b + 8 * i);
  }
  static void swapWords(std::uint8_t* b) {
    std::uint8_t t[4];
    std::memcpy(t, b + 4, 4);
    std::memcpy(b + 4, b + 8, 4);
    std::memcpy(b + 8, t, 4);
  }
  CryptoPP::DES::Encryption enc_[3];
  CryptoPP::DES::Decryption dec_[3];
};

}  // namespace

CipherTraits TraitsOf(TArcCryptoAlgorithm algorithm) {
  switch (algorithm) {
    case caRijndael_128: return {16, 32, false};
    case caRijndael_256: return {16, 32, true};
    case caDES_Single: return {8, 8, false};
    case caDES_Triple: return {24, 24, false};
    case caBlowfish: return {8, 56, true};
    case caTwofish_128: return {16, 32, false};
    case caTwofish_256: return {16, 32, true};
    case caSquare: return {16, 16, false};
  }
  throw std::invalid_argument("unknown cipher algorithm");
}

std::unique_ptr<BlockCipher> MakeBlockCipher(TArcCryptoAlgorithm algorithm, std::span<const std::uint8_t> key) {
  try {
    switch (algorithm) {
      case caRijndael_128:
      case caRijndael_256: return std::make_unique<LibraryCipher<CryptoPP::AES>>(key);
      case caDES_Single: return std::make_unique<LibraryCipher<CryptoPP::DES>>(key);
      case caDES_Triple: return std::make_unique<TripleDes24>(key);
      case caBlowfish: return std::make_unique<LibraryCipher<CryptoPP::Blowfish>>(key);
      case caTwofish_128:
      case caTwofish_256: return std::make_unique<LibraryCipher<CryptoPP::Twofish>>(key);
      case caSquare: return std::make_unique<LibraryCipher<CryptoPP::Square>>(key);
    }
  } catch (const CryptoPP::Exception& e) {
    throw EArchiveError(e.what());
  }
  throw std::invalid_argument("unknown cipher algorithm");
}

}  // namespace brenquil
