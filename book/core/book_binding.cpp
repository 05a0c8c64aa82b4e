#include "book/core/book_binding.h"

#include <algorithm>

#include "base/error.h"
#include "book/core/book_offset.h"

namespace brenquil {
namespace {

std::uint64_t le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

constexpr std::uint32_t kPtGnuStack = 0x6474e551;

}  // namespace

bool ProgramCanCarryBook(std::span<const std::uint8_t> head, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  constexpr std::size_t kFieldEnd = kBookOffsetFieldPos + kBookOffsetFieldSize;
  if (head.size() < kFieldEnd + 2) return refuse("the file is too small to be a program");
  if (head[0] == 'M' && head[1] == 'Z') {
    // A Windows program: the field lies in the DOS stub when the new header starts after it.
    if (le(head, 0x3C, 4) < kFieldEnd) return refuse("the program's header overlaps offset 80");
    return true;
  }
  if (!(head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F'))
    return refuse("not a program file");
  if (head[4] != 2 || head[5] != 1) return refuse("not a 64-bit little-endian program");
  const std::uint64_t phoff = le(head, 32, 8);
  const std::uint64_t phentsize = le(head, 54, 2);
  // The first program header must span offsets 64-119 and be the stack entry, whose address,
  // size and alignment fields nothing reads.
  if (phoff != 64 || phentsize != 56 || le(head, 64, 4) != kPtGnuStack)
    return refuse("the program has not been prepared to carry a book (run brenquil-elf-prepare on it)");
  return true;
}

std::vector<std::uint8_t> BindBookToProgram(std::span<const std::uint8_t> program,
                                            std::span<const std::uint8_t> book) {
  std::string why;
  if (!ProgramCanCarryBook(program, &why)) throw Error(ErrorKind::File, why);
  std::vector<std::uint8_t> out(program.begin(), program.end());
  const auto field = FormatBookOffsetField(static_cast<std::int64_t>(program.size()));
  std::copy(field.begin(), field.end(), out.begin() + kBookOffsetFieldPos);
  out.insert(out.end(), book.begin(), book.end());
  return out;
}

}  // namespace brenquil
