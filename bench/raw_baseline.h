#pragma once

// The baseline of the extraction figures: one stored block deciphered with the library's
// multi-block AES decryption plus the feedback XOR of the chaining, then inflated with zlib
// (or with libdeflate, the codec of our blocks).
#include <cryptopp/aes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace brenquil::bench {

// The stored blocks of the first member of `archive` (a single-member archive starting with
// its local header), as they lie in it: what the raw baselines work on.
std::vector<std::string> StoredBlocks(const std::string& archive);

// Deciphers `stored` into `work` and inflates it into `out` (sized to hold a block); returns
// the number of plain bytes.
std::size_t RawDecipherInflate(const std::string& stored, std::string& work, std::string& out,
                               const CryptoPP::AES::Decryption& aes, const CryptoPP::AES::Encryption& tailCipher);

// The same with the inflating done by libdeflate into `out`, for a block of `expected` plain
// bytes; 0 when the block does not inflate to exactly that.
std::size_t RawDecipherLibdeflate(const std::string& stored, std::string& work, std::string& out,
                                  std::size_t expected, libdeflate_decompressor* inflater,
                                  const CryptoPP::AES::Decryption& aes, const CryptoPP::AES::Encryption& tailCipher);

// The baseline of the adding figures: `content` cut into blocks of `block` bytes, each deflated
// at level 1 and its whole 16-byte blocks encrypted with AES-128 CBC under `key`.
void RawDeflateEncrypt(const std::string& content, std::size_t block, const std::uint8_t* key, std::string& out);

}  // namespace brenquil::bench
