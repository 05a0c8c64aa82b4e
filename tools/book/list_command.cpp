// list ARCHIVE [--password PW] [--tsv]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiver.h"
#include "archive/block_pipeline.h"
#include "archive/member_data_header.h"
#include "archive/unique_fd.h"
#include "archive/records.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/on_threads.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace {

// The archive file mapped a second time to read what the directory does not say: a member's
// compression mode and cipher sit in the header in front of its data. Mapped rather than read,
// since a book of 100,000 notes would otherwise cost two reads per member.
class MemberHeaders {
 public:
  explicit MemberHeaders(const std::string& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return;
    struct stat st {};
    if (::fstat(file.get(), &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, file.get(), 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const std::uint8_t*>(p);
        size_ = static_cast<std::uint64_t>(st.st_size);
      }
    }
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

// The listing's text, set here rather than by printf, whose parsing of its formats cost more
// than the rest of a listing. Written to `file` a mebibyte at a time; without one, kept.
class Listing {
 public:
  explicit Listing(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 4096); }
  // Kept, in the room of `room`: a listing of a million lines would otherwise touch fresh
  // memory for every run of them.
  explicit Listing(std::string room) : file_(nullptr), buffer_(std::move(room)) { buffer_.clear(); }
  ~Listing() { flush(); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  Listing& text(std::string_view s) {
    buffer_.append(s);
    if (file_ && buffer_.size() >= kFlushAt) flush();
    return *this;
  }
  Listing& spaces(std::size_t n) {
    buffer_.append(n, ' ');
    return *this;
  }
  // As %-Ns: at least `width` characters, the text first.
  Listing& left(std::string_view s, std::size_t width) {
    text(s);
    return s.size() < width ? spaces(width - s.size()) : *this;
  }
  // As %Ns: at least `width` characters, the text last.
  Listing& right(std::string_view s, std::size_t width) {
    if (s.size() < width) spaces(width - s.size());
    return text(s);
  }
  // As %Nllu, or %0Nx with `base` 16 and `zeros`.
  Listing& number(unsigned long long n, std::size_t width = 0, int base = 10, bool zeros = false) {
    char digits[24];
    const std::string_view d(digits, static_cast<std::size_t>(std::to_chars(digits, std::end(digits), n, base).ptr - digits));
    if (zeros && d.size() < width) buffer_.append(width - d.size(), '0');
    return zeros ? text(d) : right(d, width);
  }
  std::string take() { return std::move(buffer_); }
  // Writes what is buffered, then `s` as it is.
  void write(std::string_view s) {
    flush();
    if (file_) std::fwrite(s.data(), 1, s.size(), file_);
  }
  void flush() {
    if (file_ && !buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  std::FILE* file_;
  std::string buffer_;
};

// "%d%%" of the share `stored` saves of `size`, or "-"; written into `room`.
std::string_view savedWord(unsigned long long size, unsigned long long stored, std::array<char, 16>& room) {
  if (size == 0) return "-";
  const int saved = static_cast<int>(100.0 - 100.0 * static_cast<double>(stored) / static_cast<double>(size));
  char* end = std::to_chars(room.data(), room.data() + room.size() - 1, saved).ptr;
  *end++ = '%';
  return {room.data(), static_cast<std::size_t>(end - room.data())};
}

// The member's MS-DOS date and time (local time) as "2024-05-01", "13:45:10"; empty when unset.
std::pair<std::string, std::string> dateAndTime(const TDirItem& item) {
  const unsigned date = item.header.date, time = item.header.time;
  const unsigned month = (date >> 5) & 15, day = date & 31;
  if (month == 0 || month > 12 || day == 0) return {};
  // Every part fits its width: years up to 2107, hours up to 31, minutes and seconds up to 63.
  const auto put = [](char* at, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
  };
  std::string d = "0000-00-00", t = "00:00:00";
  put(d.data(), 1980 + (date >> 9), 4);
  put(d.data() + 5, month, 2);
  put(d.data() + 8, day, 2);
  put(t.data(), time >> 11, 2);
  put(t.data() + 3, (time >> 5) & 63, 2);
  put(t.data() + 6, (time & 31) * 2, 2);
  return {d, t};
}

// The member's line of the listing: a table row, or with `tsv` tab-separated fields.
void listMember(Listing& out, const TDirItem& item, const std::optional<MemberDataHeader>& header, bool tsv) {
  const auto size = static_cast<unsigned long long>(item.uncompressedSize());
  const auto stored = static_cast<unsigned long long>(item.compressedSize());
  const std::string method = methodWord(item, header), cipher = cipherWord(item, header);
  const auto [date, time] = dateAndTime(item);
  std::string room;
  const std::string_view name = MemberNameForTerminal(item, room);
  if (tsv) {
    out.text(name).text("\t").number(size).text("\t").number(stored).text("\t");
    if (!date.empty()) out.text(date).text("T").text(time);
    out.text("\t").number(item.header.crc32, 8, 16, true).text("\t").text(method).text("\t").text(cipher);
    out.text("\t").number(item.header.externalAttributes, 0, 16).text("\n");
    return;
  }
  std::array<char, 16> saved;
  out.number(size, 12).text(" ").number(stored, 12).text(" ");
  out.right(item.isFolder() ? "-" : savedWord(size, stored, saved), 7).text("  ");
  if (date.empty()) out.left("-", 19);
  else out.text(date).text(" ").text(time);
  out.text("  ").left(method, 8).text(" ").left(cipher, 11).text(" ").text(name).text("\n");
}

}  // namespace

int RunList(Args args) {
  const Command& self = FindCommand("list");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {"--tsv"}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  const std::string& path = p.positional[0];
  return RunOnArchive(path, [&]() -> int {
    TArchiver a;
    // The warning of a rebuilt directory on stderr, so that the listing itself stays parseable.
    OpenedArchive opened;
    if (const int code = OpenForCommand(a, path, static_cast<std::uint16_t>(fmOpenRead), p.value("--password"),
                                        BookAccess::kDirectory, std::cerr, true, opened))
      return code;
    const MemberHeaders headers(path);
    const bool tsv = p.has("--tsv");
    Listing out(stdout);
    if (!tsv) {
      out.right("Size", 12).text(" ").right("Packed", 12).text(" ").right("Saved", 7).text("  ");
      out.left("Modified", 19).text("  ").left("Method", 8).text(" ").left("Cipher", 11).text(" Name\n");
    }
    // Runs of members are set on every core and written in order: a million members take
    // most of a second on one.
    struct Run {
      std::string text;
      std::uint64_t sizes = 0, packed = 0;
    };
    constexpr int kRun = 8192;
    const int count = a.Count();
    const unsigned threads = BlockThreadCount();
    const int span = kRun * static_cast<int>(threads) * 4;  // members set before they are written
    std::uint64_t sizes = 0, packed = 0;
    std::vector<Run> runs(static_cast<std::size_t>((std::min(span, count) + kRun - 1) / kRun));
    for (int from = 0; from < count; from += span) {
      const auto runCount = static_cast<std::size_t>((std::min(span, count - from) + kRun - 1) / kRun);
      ForEachOnThreads(runCount, threads, [&](std::size_t r) {
        Run& run = runs[r];
        run.sizes = run.packed = 0;
        Listing lines(std::move(run.text));
        const int begin = from + static_cast<int>(r) * kRun;
        for (int i = begin; i < std::min(count, begin + kRun); ++i) {
          const TDirItem item = a.Item(i);
          run.sizes += item.uncompressedSize();
          run.packed += item.compressedSize();
          listMember(lines, item, headers.read(item), tsv);
        }
        run.text = lines.take();
      });
      for (std::size_t r = 0; r < runCount; ++r) {
        out.write(runs[r].text);
        sizes += runs[r].sizes;
        packed += runs[r].packed;
      }
    }
    std::array<char, 16> room;
    if (!tsv) {
      out.number(sizes, 12).text(" ").number(packed, 12).text(" ").right(savedWord(sizes, packed, room), 7).text("  ");
      out.number(static_cast<unsigned>(a.Count())).text(a.Count() == 1 ? " member\n" : " members\n");
    }
    return opened.finish(kExitOk);
  });
}

}  // namespace brenquil::tool
