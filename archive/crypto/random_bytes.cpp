#include "archive/crypto/random_bytes.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "archive/archive_error.h"

namespace brenquil {

void RandomBytes(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::getrandom(out, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EArchiveError(std::string("the system's random source failed: ") + std::strerror(errno));
    }
    out += n;
    count -= static_cast<std::size_t>(n);
  }
}

void RandomBelow(unsigned bound, std::uint8_t* out, std::size_t count) {
  // Bytes from the largest multiple of `bound` on are drawn again, so that no value is favoured.
  const unsigned limit = 256 - 256 % bound;
  std::array<std::uint8_t, 64> bytes;
  while (count > 0) {
    RandomBytes(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < bytes.size() && count > 0; ++i) {
      if (bytes[i] >= limit) continue;
      *out++ = static_cast<std::uint8_t>(bytes[i] % bound);
      --count;
    }
  }
  bytes.fill(0);  // they may be a password's
}

}  // namespace brenquil
