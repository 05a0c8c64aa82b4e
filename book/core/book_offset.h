#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace brenquil {

// A program file that carries a book holds the book's start offset as decimal text, ended by
// a NUL, in the 38 bytes at file offset 80.
inline constexpr std::size_t kBookOffsetFieldPos = 80;
inline constexpr std::size_t kBookOffsetFieldSize = 38;

// The offset named by the field: the text before the first NUL (all 38 bytes without one);
// 0 when that text is not a non-negative integer.
std::int64_t ParseBookOffsetField(std::span<const std::uint8_t> field);

// The 38 bytes that name `offset`: its decimal text, then NUL bytes.
std::array<std::uint8_t, kBookOffsetFieldSize> FormatBookOffsetField(std::int64_t offset);

struct AppendedBook {
  std::int64_t offset = 0;  // 0: no book (plain mode)
  std::int64_t size = 0;    // bytes from offset to the end of the file; 0 when out of range
};

// Reads the field of a program file; a file that begins as an archive (a plain book) has no
// book appended. Throws EFOpenError or EFReadError (stream errors, with the path and the
// system's reason) when the file cannot be read.
AppendedBook LocateAppendedBook(const std::string& programPath);

}  // namespace brenquil
