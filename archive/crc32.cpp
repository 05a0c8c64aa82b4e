#include "archive/crc32.h"

#include <zlib.h>

namespace brenquil {

std::uint32_t Crc32(const void* data, std::size_t length, std::uint32_t previous) {
  return static_cast<std::uint32_t>(crc32_z(previous, static_cast<const Bytef*>(data), length));
}

}  // namespace brenquil
