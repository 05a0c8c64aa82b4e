#pragma once

// Writes a whole archive in memory: one commit for all members.
#include <cstdint>
#include <string>
#include <vector>

namespace brenquil::tool {

struct NewMember {
  std::string name;  // ANSI
  std::string bytes;
  std::uint32_t attributes = 32;
  unsigned mode = 1;  // compression mode 0-9; 0 stores the bytes as they are (still enciphered)
};

// The archive bytes; every member encrypted with `password` when it is not empty.
std::string WriteArchive(const std::string& comment, const std::string& password, const std::vector<NewMember>& members);

// A random password for an archive: letters and digits from the system's random source.
std::string RandomPassword(std::size_t length = 16);

}  // namespace brenquil::tool
