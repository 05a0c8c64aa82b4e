#include "book/core/book_offset.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "archive/stream.h"

namespace brenquil {

std::int64_t ParseBookOffsetField(std::span<const std::uint8_t> field) {
  std::string_view text(reinterpret_cast<const char*>(field.data()), field.size());
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 0) return 0;
  return value;
}

std::array<std::uint8_t, kBookOffsetFieldSize> FormatBookOffsetField(std::int64_t offset) {
  std::array<std::uint8_t, kBookOffsetFieldSize> field{};
  const std::string text = std::to_string(offset);
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
  return field;
}

AppendedBook LocateAppendedBook(const std::string& programPath) {
  TReadOnlyFileStream in(programPath);
  const std::int64_t fileSize = in.Size();
  AppendedBook book;
  if (fileSize < static_cast<std::int64_t>(kBookOffsetFieldPos)) return book;
  // Only a program file carries the field (binding writes it into no other kind). In a plain
  // book those bytes are enciphered member data, which now and then reads as "15" and a NUL.
  std::array<std::uint8_t, 4> magic{};
  if (in.Read(magic.data(), magic.size()) != magic.size()) return book;
  const bool windows = magic[0] == 'M' && magic[1] == 'Z';
  const bool elf = magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
  if (!windows && !elf) return book;
  std::array<std::uint8_t, kBookOffsetFieldSize> field{};
  in.SetPosition(kBookOffsetFieldPos);
  const std::size_t got = in.Read(field.data(), field.size());
  book.offset = ParseBookOffsetField(std::span(field.data(), got));
  if (book.offset > 0 && book.offset < fileSize) book.size = fileSize - book.offset;
  return book;
}

}  // namespace brenquil
