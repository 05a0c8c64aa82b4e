#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brenquil {

// Whether a program file can carry a book: the 38 bytes at offset 80 must be free to hold the
// book's offset. True for a Windows program (offset 80 lies in its DOS stub) and for a Linux
// program whose first program header is the stack entry (nothing reads the fields there).
// `head` is the start of the file (at least 120 bytes for a verdict).
bool ProgramCanCarryBook(std::span<const std::uint8_t> head, std::string* why = nullptr);

// A copy of the program with the book appended and its offset written into the field.
// Throws std::runtime_error when the program cannot carry a book.
std::vector<std::uint8_t> BindBookToProgram(std::span<const std::uint8_t> program,
                                            std::span<const std::uint8_t> book);

}  // namespace brenquil
