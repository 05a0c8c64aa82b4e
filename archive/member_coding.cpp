/*
 * Names how each archive member is coded, as a compression word and a cipher word for a listing.
 * MemberCodingReader maps the archive file read-only once. Describe finds the member's local
 * header at the entry's offset, steps over that header and its name and extra field, and parses
 * the data header in front of a native member's data. The two helpers build the words from the
 * directory entry and refine them from that header when it could be read.
 */
#include "archive/member_coding.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <iterator>
#include <optional>

#include "archive/archiver.h"
#include "archive/internal/le.h"
#include "archive/internal/member_data_header.h"
#include "archive/internal/records.h"
#include "archive/unique_fd.h"

namespace brenquil {

namespace {

// Native methods form one contiguous range, kPpmBlocks through kStoredBlocks; any other method
// number is named as a ZIP method.
bool ownMethod(std::uint16_t m) { return m >= method::kPpmBlocks && m <= method::kStoredBlocks; }

std::string methodWord(const TDirItem& item, const std::optional<MemberDataHeader>& header) {
  const std::uint16_t m = item.method();
  if (item.isFolder()) return "-";
  if (ownMethod(m)) {
    if (m == method::kStoredBlocks || (header && header->CompressionMode == 0)) return "stored";
    // With no header the algorithm comes from the method number and no level is shown. With a
    // header the mode becomes the level, so zlib at mode 6 reads "zlib-6".
    const int algorithm = header ? header->CompressionAlgorithm : 254 - m;
    const std::string level = header ? "-" + std::to_string(header->CompressionMode) : "";
    if (algorithm == caZLIB) return "zlib" + level;
    if (algorithm == caBZIP) return "bzip2" + level;
    return "ppm";
  }
  if (m == method::kStoredZip) return "stored";
  if (m == method::kDeflatedZip) return "deflate";
  if (m == method::kDeflate64) return "deflate64";
  return "method-" + std::to_string(m);
}

std::string cipherWord(const TDirItem& item, const std::optional<MemberDataHeader>& header) {
  if (!item.isEncrypted() || item.isFolder()) return "-";
  if (!ownMethod(item.method())) return "zip";
  if (!header || !header->encrypted()) return "encrypted";
  static const char* const kNames[] = {"AES-128",  "AES-256",     "DES",         "3DES",
                                       "Blowfish", "Twofish-128", "Twofish-256", "Square"};
  // Only the low byte picks a name, so a value of 9, past the eight names, gives "cipher-9".
  const unsigned algorithm = header->CryptoAlgorithm & 0xFF;
  return algorithm < std::size(kNames) ? kNames[algorithm] : "cipher-" + std::to_string(algorithm);
}

}  // namespace

MemberCodingReader::MemberCodingReader(const std::string& archivePath) {
  const UniqueFd file(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || st.st_size <= 0) return;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (p == MAP_FAILED) return;
  data_ = static_cast<const std::uint8_t*>(p);
  size_ = static_cast<std::uint64_t>(st.st_size);
}

MemberCodingReader::~MemberCodingReader() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

MemberCoding MemberCodingReader::Describe(const TDirItem& item) const {
  std::optional<MemberDataHeader> header;
  const std::uint64_t at = item.localOffset();
  // Each subtraction comes after a check that at is at most size_, so none of them can wrap, and
  // every read stays inside the mapping.
  if (data_ && !item.isFolder() && item.compressedSize() >= MemberDataHeader::kSize && at <= size_ &&
      size_ - at >= TArcZipFileHeader::kSize) {
    const std::uint8_t* local = data_ + at;
    const std::uint32_t signature = le::getU32(local);
    if (signature == sig::kNativeLocal || signature == sig::kZipLocal) {
      const std::uint64_t dataAt = at + TArcZipFileHeader::kSize + le::getU16(local + 26) + le::getU16(local + 28);
      if (dataAt <= size_ && size_ - dataAt >= MemberDataHeader::kSize) header = ParseMemberDataHeader(data_ + dataAt);
    }
  }
  return {methodWord(item, header), cipherWord(item, header)};
}

}  // namespace brenquil
