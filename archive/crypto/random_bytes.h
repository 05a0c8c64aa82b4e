#pragma once

#include <cstddef>
#include <cstdint>

namespace brenquil {

// Fills `out` with `count` bytes from the system's random source, good for passwords and
// check bytes. One call of the kernel for the lot: std::random_device asks the processor for
// four bytes at a time, which on a virtual machine took a third of a book's build.
// EArchiveError when the source fails.
void RandomBytes(std::uint8_t* out, std::size_t count);

// Fills `out` with `count` numbers below `bound` (1 to 256), every value as likely as the next.
void RandomBelow(unsigned bound, std::uint8_t* out, std::size_t count);

}  // namespace brenquil
