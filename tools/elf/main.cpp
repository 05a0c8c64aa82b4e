// brenquil-elf-prepare FILE: the post-link step for programs that will carry a book.
#include <fstream>
#include <iostream>
#include <vector>

#include "archive/read_file.h"
#include "tools/elf/elf_prepare.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: brenquil-elf-prepare PROGRAM\n";
    return 2;
  }
  // Read whole or not at all: a part written back would ruin the program.
  std::vector<std::uint8_t> image;
  try {
    const std::string bytes = brenquil::ReadFileBytes(argv[1]);
    image.assign(bytes.begin(), bytes.end());
  } catch (const std::exception& e) {
    std::cerr << "brenquil-elf-prepare: " << e.what() << '\n';
    return 1;
  }
  if (const std::string why = brenquil::PrepareElfForBook(image); !why.empty()) {
    std::cerr << "brenquil-elf-prepare: " << argv[1] << ": " << why << '\n';
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::cerr << "brenquil-elf-prepare: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
