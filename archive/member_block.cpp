/*
 * Applies one block's transform. Decoding deciphers the stored bytes in place, then decompresses
 * them, or in mode 0 only checks their length; encoding compresses them, or copies them in mode 0,
 * then enciphers them.
 */
#include "archive/internal/member_block.h"

#include <cstdint>

#include "archive/archive_error.h"
#include "archive/block_codec.h"
#include "archive/crypto/buffer_cipher.h"

namespace brenquil {

std::optional<std::string> DecodeDataBlock(const BlockCoding& coding, std::string stored, std::size_t expected) {
  if (coding.crypto >= 0 &&
      !DecipherBuffer(coding.crypto, reinterpret_cast<std::uint8_t*>(stored.data()), stored.size(), coding.password))
    return std::nullopt;
  if (coding.mode == 0) {
    // A mode-0 block carries no length of its own, so its stored size must equal the expected
    // plain size.
    if (stored.size() != expected) return std::nullopt;
    return stored;
  }
  return DecompressBlock(coding.algorithm, stored, expected);
}

std::string EncodeDataBlock(const BlockCoding& coding, std::string_view plain) {
  // Mode 0 never reaches CompressBlock, so its stored bytes are the plain bytes.
  std::string block = coding.mode == 0 ? std::string(plain) : CompressBlock(coding.algorithm, coding.mode, plain);
  if (coding.crypto >= 0 &&
      !EncipherBuffer(coding.crypto, reinterpret_cast<std::uint8_t*>(block.data()), block.size(), coding.password))
    throw EArchiveError("The cipher could not be set up");
  return block;
}

}  // namespace brenquil
