#include "tools/elf/elf_prepare.h"

#include <algorithm>
#include <cstring>

namespace brenquil {
namespace {

constexpr std::uint32_t kPtGnuStack = 0x6474e551;
constexpr std::size_t kPhentsize = 56;

std::uint64_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

std::string PrepareElfForBook(std::vector<std::uint8_t>& image) {
  if (image.size() < 64 || std::memcmp(image.data(), "\x7f" "ELF", 4) != 0) return "not an ELF file";
  if (image[4] != 2 || image[5] != 1) return "not a 64-bit little-endian ELF file";
  const std::uint64_t phoff = le(image, 32, 8);
  const std::uint64_t phentsize = le(image, 54, 2);
  const std::uint64_t phnum = le(image, 56, 2);
  if (phoff != 64 || phentsize != kPhentsize) return "program headers do not start right after the ELF header";
  if (phnum == 0 || phoff + phnum * kPhentsize > image.size()) return "program header table is damaged";

  std::size_t stack = phnum;
  for (std::size_t i = 0; i < phnum; ++i)
    if (le(image, phoff + i * kPhentsize, 4) == kPtGnuStack) stack = i;
  if (stack == phnum) return "the program has no stack program header";
  // Rotating [0, stack] right by one puts the stack entry first and keeps the rest in order,
  // so entries that must precede the loadable segments still do.
  auto first = image.begin() + static_cast<long>(phoff);
  std::rotate(first, first + static_cast<long>(stack * kPhentsize), first + static_cast<long>((stack + 1) * kPhentsize));
  return {};
}

}  // namespace brenquil
