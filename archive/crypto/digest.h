#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brenquil {

// The key hashes of the buffer cipher. Both return the digest bytes in their published order.
std::array<std::uint8_t, 16> RipeMD128(std::string_view data);
std::array<std::uint8_t, 32> RipeMD256(std::string_view data);

}  // namespace brenquil
