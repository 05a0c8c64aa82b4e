#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brenquil {

// The 50-byte header in front of a member's blocks.
struct MemberDataHeader {
  static constexpr std::size_t kSize = 50;
  static constexpr std::uint16_t kNotEncrypted = 0xFFFF;
  std::uint32_t BlockSize = 0;
  std::uint32_t StoredSize = 0;
  std::uint32_t PlainSize = 0;
  std::uint32_t ContentCrc = 0;
  std::uint32_t BlockCount = 0;
  std::uint8_t CompressionAlgorithm = 0;
  std::uint8_t CompressionMode = 0;
  std::uint16_t CryptoAlgorithm = kNotEncrypted;
  std::uint32_t CheckCrc = 0;
  std::array<std::uint8_t, 16> CheckBytes{};

  bool encrypted() const { return CryptoAlgorithm != kNotEncrypted; }
};

MemberDataHeader ParseMemberDataHeader(const std::uint8_t* p);
std::string SerializeMemberDataHeader(const MemberDataHeader& h);

// Plain bytes per block for a compression mode 0-9.
std::uint32_t BlockSizeForMode(int mode);

}  // namespace brenquil
