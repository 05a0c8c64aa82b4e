#pragma once

// One DataBlock's transform, kept free of any component state so blocks can be coded
// independently of each other.
#include <optional>
#include <string>
#include <string_view>

namespace brenquil {

struct BlockCoding {
  int algorithm = 0;   // compression algorithm stored in the member
  int mode = 1;        // 0: blocks hold the plain bytes
  int crypto = -1;     // cipher algorithm 0-7, or -1 when the member is not encrypted
  std::string_view password;
};

// Stored bytes -> plain bytes of exactly `expected` length, or nothing when the block is
// damaged, undecodable or of another length.
std::optional<std::string> DecodeDataBlock(const BlockCoding& coding, std::string stored, std::size_t expected);

// Plain bytes -> stored bytes: compressed as one complete stream (unless mode 0), then
// enciphered. Throws when the block cannot be coded.
std::string EncodeDataBlock(const BlockCoding& coding, std::string_view plain);

}  // namespace brenquil
