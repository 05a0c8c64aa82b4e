#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenquil {

// CRC-32 of ZIP and zlib (reflected 0xEDB88320). Pass the previous result to continue a
// running CRC; start with 0. Pre- and post-conditioning are done inside, as zlib does.
std::uint32_t Crc32(const void* data, std::size_t length, std::uint32_t previous = 0);
inline std::uint32_t Crc32Of(std::string_view bytes, std::uint32_t previous = 0) {
  return Crc32(bytes.data(), bytes.size(), previous);
}

}  // namespace brenquil
