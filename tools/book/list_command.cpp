// list ARCHIVE [--password PW] [--tsv]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "archive/archiver.h"
#include "archive/member_data_header.h"
#include "archive/records.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace {

// The archive file mapped a second time to read what the directory does not say: a member's
// compression mode and cipher sit in the header in front of its data. Mapped rather than read,
// since a book of 100,000 notes would otherwise cost two reads per member.
class MemberHeaders {
 public:
  explicit MemberHeaders(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const std::uint8_t*>(p);
        size_ = static_cast<std::uint64_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MemberHeaders() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  MemberHeaders(const MemberHeaders&) = delete;
  MemberHeaders& operator=(const MemberHeaders&) = delete;

  std::optional<MemberDataHeader> read(const TDirItem& item) const {
    if (!data_ || item.isFolder() || item.compressedSize() < MemberDataHeader::kSize) return std::nullopt;
    const std::uint64_t at = item.localOffset();
    if (at > size_ || size_ - at < TArcZipFileHeader::kSize) return std::nullopt;
    const std::uint8_t* local = data_ + at;
    const auto u16 = [&](int i) { return static_cast<std::uint32_t>(local[i] | (local[i + 1] << 8)); };
    const std::uint32_t signature = u16(0) | (u16(2) << 16);
    if (signature != sig::kNativeLocal && signature != sig::kZipLocal) return std::nullopt;
    const std::uint64_t dataAt = at + TArcZipFileHeader::kSize + u16(26) + u16(28);
    if (dataAt > size_ || size_ - dataAt < MemberDataHeader::kSize) return std::nullopt;
    return ParseMemberDataHeader(data_ + dataAt);
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

bool ownMethod(std::uint16_t method) { return method >= method::kPpmBlocks && method <= method::kStoredBlocks; }

std::string methodWord(const TDirItem& item, const std::optional<MemberDataHeader>& header) {
  const std::uint16_t method = item.header.method;
  if (item.isFolder()) return "-";
  if (ownMethod(method)) {
    if (method == method::kStoredBlocks || (header && header->CompressionMode == 0)) return "stored";
    const int algorithm = header ? header->CompressionAlgorithm : 254 - method;
    const std::string level = header ? "-" + std::to_string(header->CompressionMode) : "";
    if (algorithm == caZLIB) return "zlib" + level;
    if (algorithm == caBZIP) return "bzip2" + level;
    return "ppm";
  }
  if (method == method::kStoredZip) return "stored";
  if (method == method::kDeflatedZip) return "deflate";
  if (method == method::kDeflate64) return "deflate64";
  return "method-" + std::to_string(method);
}

std::string cipherWord(const TDirItem& item, const std::optional<MemberDataHeader>& header) {
  if (!item.isEncrypted() || item.isFolder()) return "-";
  if (!ownMethod(item.header.method)) return "zip";
  if (!header || !header->encrypted()) return "encrypted";
  static const char* const kNames[] = {"AES-128",  "AES-256",     "DES",         "3DES",
                                       "Blowfish", "Twofish-128", "Twofish-256", "Square"};
  const unsigned algorithm = header->CryptoAlgorithm & 0xFF;
  return algorithm < std::size(kNames) ? kNames[algorithm] : "cipher-" + std::to_string(algorithm);
}

// The member's MS-DOS date and time (local time) as "2024-05-01", "13:45:10"; empty when unset.
std::pair<std::string, std::string> dateAndTime(const TDirItem& item) {
  const unsigned date = item.header.date, time = item.header.time;
  const unsigned month = (date >> 5) & 15, day = date & 31;
  if (month == 0 || month > 12 || day == 0) return {};
  char d[16], t[16];
  std::snprintf(d, sizeof d, "%04u-%02u-%02u", 1980 + (date >> 9), month, day);
  std::snprintf(t, sizeof t, "%02u:%02u:%02u", time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return {d, t};
}

}  // namespace

int RunList(Args args) {
  const Command& self = FindCommand("list");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {"--tsv"}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  const std::string& path = p.positional[0];
  return RunOnArchive(path, [&] {
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    // On stderr, so that the listing itself stays parseable.
    if (const std::string notice = RebuiltDirectoryNotice(a, path); !notice.empty())
      std::cerr << "brenquil-book: " << MessageForTerminal(notice) << '\n';
    const MemberHeaders headers(path);
    const bool tsv = p.has("--tsv");
    if (!tsv)
      std::printf("%12s %12s %7s  %-19s  %-8s %-11s %s\n", "Size", "Packed", "Saved", "Modified", "Method", "Cipher",
                  "Name");
    std::uint64_t sizes = 0, packed = 0;
    for (int i = 0; i < a.Count(); ++i) {
      const TDirItem& item = a.Item(i);
      const auto size = static_cast<unsigned long long>(item.uncompressedSize());
      const auto stored = static_cast<unsigned long long>(item.compressedSize());
      sizes += size;
      packed += stored;
      const std::optional<MemberDataHeader> header = headers.read(item);
      const std::string method = methodWord(item, header), cipher = cipherWord(item, header);
      const auto [date, time] = dateAndTime(item);
      const std::string name = MemberNameForTerminal(item);
      if (tsv) {
        std::printf("%s\t%llu\t%llu\t%s\t%08x\t%s\t%s\t%x\n", name.c_str(), size, stored,
                    date.empty() ? "" : (date + "T" + time).c_str(), item.header.crc32, method.c_str(), cipher.c_str(),
                    item.header.externalAttributes);
        continue;
      }
      char saved[24] = "-";
      if (size > 0 && !item.isFolder())
        std::snprintf(saved, sizeof saved, "%d%%",
                      static_cast<int>(100.0 - 100.0 * static_cast<double>(stored) / static_cast<double>(size)));
      const std::string when = date.empty() ? "-" : date + " " + time;
      std::printf("%12llu %12llu %7s  %-19s  %-8s %-11s %s\n", size, stored, saved, when.c_str(), method.c_str(),
                  cipher.c_str(), name.c_str());
    }
    if (!tsv) {
      char saved[24] = "-";
      if (sizes > 0)
        std::snprintf(saved, sizeof saved, "%d%%",
                      static_cast<int>(100.0 - 100.0 * static_cast<double>(packed) / static_cast<double>(sizes)));
      std::printf("%12llu %12llu %7s  %d %s\n", static_cast<unsigned long long>(sizes),
                  static_cast<unsigned long long>(packed), saved, a.Count(), a.Count() == 1 ? "member" : "members");
    }
    return kExitOk;
  });
}

}  // namespace brenquil::tool
