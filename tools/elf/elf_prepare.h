#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brenquil {

// Makes a 64-bit Linux program able to carry a book: its stack program header moves to the
// first slot (the others shift down one, keeping their order), so that the 38 bytes at file
// offset 80 fall on fields the loader never reads. Returns "" on success (also when the
// program was prepared already), else why it cannot be done.
std::string PrepareElfForBook(std::vector<std::uint8_t>& image);

}  // namespace brenquil
