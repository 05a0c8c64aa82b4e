#include "archive/crc32.h"

#include <libdeflate.h>

namespace brenquil {

// The carry-less multiply path of this library runs several times faster than the table
// walk; every extracted byte passes through here.
std::uint32_t Crc32(const void* data, std::size_t length, std::uint32_t previous) {
  return libdeflate_crc32(previous, data, length);
}

}  // namespace brenquil
