#pragma once

#include <cstdint>
#include <string>

#include "archive/dir_item.h"

namespace brenquil {

// How a member is stored, as a listing names it: "stored", "zlib-6", "bzip2-9", "ppm",
// "deflate", "method-N" and "-" for a folder; the cipher "AES-256", "zip", "encrypted", "-".
struct MemberCoding {
  std::string method;
  std::string cipher;
};

// Reads what the directory does not say about a member: the compression mode and cipher of a
// native member sit in the header in front of its data. The archive file is mapped rather than
// read, since a book of 100,000 notes would otherwise cost two reads per member. A file that
// cannot be mapped, or a header out of the file's bounds, gives the words the directory alone
// allows. Safe to use from several threads at once.
class MemberCodingReader {
 public:
  explicit MemberCodingReader(const std::string& archivePath);
  ~MemberCodingReader();
  MemberCodingReader(const MemberCodingReader&) = delete;
  MemberCodingReader& operator=(const MemberCodingReader&) = delete;

  MemberCoding Describe(const TDirItem& item) const;

 private:
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace brenquil
