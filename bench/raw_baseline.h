#pragma once

// The baseline of the extraction figures: one stored block deciphered with the library's
// multi-block AES decryption plus the feedback XOR of the chaining, then inflated with zlib.
#include <cryptopp/aes.h>

#include <cstddef>
#include <string>

namespace brenquil::bench {

// Deciphers `stored` into `work` and inflates it into `out` (sized to hold a block); returns
// the number of plain bytes.
std::size_t RawDecipherInflate(const std::string& stored, std::string& work, std::string& out,
                               const CryptoPP::AES::Decryption& aes, const CryptoPP::AES::Encryption& tailCipher);

}  // namespace brenquil::bench
