/*
 * Times the bare-library baseline for the performance table: it splits a one-member archive into
 * its stored blocks, deciphers and inflates them, or deflates and enciphers content. Both decipher
 * paths share rawDecipher, and callers reuse the work and output buffers across blocks.
 */
#include "raw_baseline.h"

#include <cryptopp/modes.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/internal/le.h"
#include "archive/internal/member_data_header.h"

namespace brenquil::bench {

// Reads only the first member. Its local header is 30 fixed bytes plus the name and extra lengths
// stored at offsets 26 and 28. The member data header follows, then BlockCount blocks, each a
// 4-byte little-endian length and that many bytes.
std::vector<std::string> StoredBlocks(const std::string& archive) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(archive.data());
  std::size_t at = 30 + le::getU16(p + 26) + le::getU16(p + 28);
  const MemberDataHeader h = ParseMemberDataHeader(p + at);
  at += MemberDataHeader::kSize;
  std::vector<std::string> blocks;
  for (std::uint32_t i = 0; i < h.BlockCount; ++i) {
    const std::uint32_t n = le::getU32(p + at);
    blocks.push_back(archive.substr(at + 4, n));
    at += 4 + n;
  }
  return blocks;
}

namespace {

void rawDecipher(const std::string& stored, std::string& work, const CryptoPP::AES::Decryption& aes,
                 const CryptoPP::AES::Encryption& tailCipher) {
  work = stored;
  auto* w = reinterpret_cast<std::uint8_t*>(work.data());
  // For example, in a 37-byte block the first 32 bytes go through AES and the last 5 are handled
  // after the loop.
  const std::size_t whole = work.size() / 16 * 16;
  aes.AdvancedProcessBlocks(w, nullptr, w, whole, 0);
  // The feedback XOR a whole register at a time, as fast as it goes, so the baseline is not
  // held back by byte-wise arithmetic.
  typedef std::uint8_t V16 __attribute__((vector_size(16)));
  V16 f;
  std::memset(&f, 0xFF, 16);
  const auto* c = reinterpret_cast<const std::uint8_t*>(stored.data());
  // Each plaintext is the AES output XORed with the register, which starts all 0xFF and takes in
  // every earlier ciphertext block.
  for (std::size_t at = 0; at < whole; at += 16) {
    V16 p, x;
    std::memcpy(&p, w + at, 16);
    std::memcpy(&x, c + at, 16);
    p ^= f;
    f ^= x;
    std::memcpy(w + at, &p, 16);
  }
  // Bytes past the last whole 16 are XORed with the AES encryption of the final register.
  std::uint8_t e[16];
  tailCipher.ProcessBlock(reinterpret_cast<const std::uint8_t*>(&f), e);
  for (std::size_t i = whole; i < work.size(); ++i) w[i] ^= e[i - whole];
}

}  // namespace

std::size_t RawDecipherInflate(const std::string& stored, std::string& work, std::string& out,
                               const CryptoPP::AES::Decryption& aes, const CryptoPP::AES::Encryption& tailCipher) {
  rawDecipher(stored, work, aes, tailCipher);
  auto* w = reinterpret_cast<std::uint8_t*>(work.data());
  // out must hold the whole inflated block; the return value is the count of bytes uncompress
  // wrote.
  uLongf n = static_cast<uLongf>(out.size());
  uncompress(reinterpret_cast<Bytef*>(out.data()), &n, w, static_cast<uLong>(work.size()));
  return n;
}

std::size_t RawDecipherLibdeflate(const std::string& stored, std::string& work, std::string& out,
                                  std::size_t expected, libdeflate_decompressor* inflater,
                                  const CryptoPP::AES::Decryption& aes, const CryptoPP::AES::Encryption& tailCipher) {
  rawDecipher(stored, work, aes, tailCipher);
  // With no actual-size pointer, libdeflate succeeds only when the output is exactly `expected`
  // bytes, so the caller passes the block's true size.
  if (libdeflate_zlib_decompress(inflater, work.data(), work.size(), out.data(), expected, nullptr) !=
      LIBDEFLATE_SUCCESS)
    return 0;
  return expected;
}

void RawDeflateEncrypt(const std::string& content, std::size_t block, const std::uint8_t* key, std::string& out) {
  std::uint8_t iv[16];
  std::fill(iv, iv + 16, 0xFF);
  out.resize(compressBound(static_cast<uLong>(block)));
  for (std::size_t at = 0; at < content.size(); at += block) {
    uLongf n = static_cast<uLongf>(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(content.data() + at),
              static_cast<uLong>(std::min(block, content.size() - at)), 1);
    // A fresh CBC cipher per block restarts the chain at the all-0xFF vector; a tail under 16
    // bytes is left unenciphered.
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cbc(key, 16, iv);
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    cbc.ProcessData(o, o, n / 16 * 16);
  }
}

}  // namespace brenquil::bench
