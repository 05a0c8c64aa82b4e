#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brenquil {

// Password-check data of an encrypted member: 16 random bytes, their CRC-32, and the bytes
// enciphered with the member's password.
struct PasswordCheck {
  std::uint32_t checkCrc = 0;
  std::array<std::uint8_t, 16> checkBytes{};
};

// Throws std::runtime_error when the cipher cannot be set up (the member must then fail).
PasswordCheck MakePasswordCheck(int algorithm, std::string_view password);

// True when `password` deciphers the check bytes to data whose CRC-32 is checkCrc.
bool PasswordMatches(const PasswordCheck& check, int algorithm, std::string_view password);

}  // namespace brenquil
