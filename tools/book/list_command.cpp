// list ARCHIVE [--password PW] [--tsv]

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
#include "archive/member_coding.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/on_threads.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace {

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
  const unsigned date = item.dosDate(), time = item.dosTime();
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
void listMember(Listing& out, const TDirItem& item, const MemberCoding& coding, bool tsv) {
  const auto size = static_cast<unsigned long long>(item.uncompressedSize());
  const auto stored = static_cast<unsigned long long>(item.compressedSize());
  const std::string& method = coding.method;
  const std::string& cipher = coding.cipher;
  const auto [date, time] = dateAndTime(item);
  std::string room;
  const std::string_view name = MemberNameForTerminal(item, room);
  if (tsv) {
    out.text(name).text("\t").number(size).text("\t").number(stored).text("\t");
    if (!date.empty()) out.text(date).text("T").text(time);
    out.text("\t").number(item.crc32(), 8, 16, true).text("\t").text(method).text("\t").text(cipher);
    out.text("\t").number(item.externalAttributes(), 0, 16).text("\n");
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
    const MemberCodingReader codings(path);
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
          listMember(lines, item, codings.Describe(item), tsv);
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
