// brenquil-elf-prepare FILE: the post-link step for programs that will carry a book.
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "tools/elf/elf_prepare.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: brenquil-elf-prepare PROGRAM\n";
    return 2;
  }
  std::vector<std::uint8_t> image;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::cerr << "brenquil-elf-prepare: cannot read " << argv[1] << '\n';
      return 1;
    }
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (const std::string why = brenquil::PrepareElfForBook(image); !why.empty()) {
    std::cerr << "brenquil-elf-prepare: " << argv[1] << ": " << why << '\n';
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::cerr << "brenquil-elf-prepare: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
