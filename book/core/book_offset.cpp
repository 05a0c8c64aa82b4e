#include "book/core/book_offset.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "archive/archiver.h"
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
  // A file that begins as an archive is a plain book, whatever its bytes at the field read
  // as: there they are enciphered member data, which now and then reads as "15" and a NUL.
  std::uint8_t head[4] = {};
  if (in.Read(head, sizeof head) != sizeof head) return book;
  if (BeginsAsArchive(head)) return book;
  std::array<std::uint8_t, kBookOffsetFieldSize> field{};
  in.SetPosition(kBookOffsetFieldPos);
  const std::size_t got = in.Read(field.data(), field.size());
  book.offset = ParseBookOffsetField(std::span(field.data(), got));
  if (book.offset > 0 && book.offset < fileSize) book.size = fileSize - book.offset;
  return book;
}

}  // namespace brenquil
