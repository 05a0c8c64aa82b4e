// The performance table: every figure measured in one run against its baseline in the same
// run, printed as one table. Run through bench/run, which builds the Release programs and
// passes their folder and a work folder:
//   perf_table --bin DIR --work DIR [--size MiB] [Google Benchmark flags]
//   perf_table --bin DIR --work DIR --reader-only [--keep]
// --keep leaves the books of the reader's rows in the work folder and takes them from there
// on the next run, when all are there: making the million-entry book takes minutes.
#include <cryptopp/aes.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "archive/archiver.h"
#include "archive/block_pipeline.h"
#include "archive/crypto/buffer_cipher.h"
#include "archive/crypto/digest.h"
#include "archive/stream.h"
#include "bench/bench_content.h"
#include "book/core/book_header.h"
#include "bench/perf_data.h"
#include "bench/table_reporter.h"
#include "raw_baseline.h"

namespace {

using namespace brenquil;
using namespace brenquil::bench;

constexpr std::size_t kBlock = 512u << 10;  // mode 1

std::string gContent;
std::string gArchive;  // the content as one member, in memory
std::size_t gMemberBlocksSize = 0, gZlibLevel1Size = 0;  // the member's blocks; zlib level 1 of the same blocks
PerfFiles gFiles;
std::string gBin, gWork;
std::string gKeptMark;  // made once the reader's books are whole

void Extract(benchmark::State& state, unsigned threads) {
  SetBlockThreadCount(threads);
  TMemoryStream archive(gArchive);
  TArchiver a;
  a.OpenArchive(archive, false);
  a.Password = kPassword;
  for (auto _ : state) {
    TNullStream sink;
    a.ExtractToStream("content.bin", sink);
  }
  SetBlockThreadCount(0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gContent.size()));
}

// The limit of one thread: the same blocks deciphered with the library's multi-block AES
// decryption (plus the feedback XOR the chaining needs), inflated one block at a time.
void RawInflateAes(benchmark::State& state) {
  const std::vector<std::string> blocks = StoredBlocks(gArchive);
  const auto key = RipeMD128(kPassword);
  CryptoPP::AES::Decryption aes(key.data(), key.size());
  CryptoPP::AES::Encryption tailCipher(key.data(), key.size());
  std::string work, out(kBlock, '\0');
  std::uint32_t crc = 0;
  for (auto _ : state) {
    crc = 0;
    for (const std::string& b : blocks) {
      const std::size_t n = RawDecipherInflate(b, work, out, aes, tailCipher);
      crc = static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(out.data()), n));
    }
    benchmark::DoNotOptimize(crc);
  }
  if (crc != crc32_z(0, reinterpret_cast<const Bytef*>(gContent.data()), gContent.size()))
    state.SkipWithError("baseline output differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gContent.size()));
}

// The limit of one thread with the codec our blocks use: the same deciphering, each block
// inflated by libdeflate into one reused buffer, its CRC by libdeflate too.
void RawLibdeflateAes(benchmark::State& state) {
  const std::vector<std::string> blocks = StoredBlocks(gArchive);
  const auto key = RipeMD128(kPassword);
  CryptoPP::AES::Decryption aes(key.data(), key.size());
  CryptoPP::AES::Encryption tailCipher(key.data(), key.size());
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::string work, out(kBlock, '\0');
  std::uint32_t crc = 0;
  for (auto _ : state) {
    crc = 0;
    std::size_t left = gContent.size();
    for (const std::string& b : blocks) {
      const std::size_t n = RawDecipherLibdeflate(b, work, out, std::min(left, kBlock), inflater, aes, tailCipher);
      left -= n;
      crc = libdeflate_crc32(crc, out.data(), n);
    }
    benchmark::DoNotOptimize(crc);
  }
  libdeflate_free_decompressor(inflater);
  if (crc != crc32_z(0, reinterpret_cast<const Bytef*>(gContent.data()), gContent.size()))
    state.SkipWithError("baseline output differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gContent.size()));
}

void Add(benchmark::State& state) {
  SetBlockThreadCount(0);
  TMemoryStream source(gContent);  // read in place, as the baseline reads gContent
  TMemoryStream archive;
  archive.DataString().reserve(gContent.size());
  for (auto _ : state) {
    archive.SetSize(0);
    TArchiver a;
    a.OpenArchive(archive, true);
    a.Password = kPassword;
    a.AddFromStream("content.bin", source, 0, 0, 32);
    benchmark::DoNotOptimize(archive.DataString().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gContent.size()));
}

// The limit of one thread: deflate level 1 per block and AES-128 CBC over its whole blocks.
void RawDeflateAes(benchmark::State& state) {
  const auto key = RipeMD128(kPassword);
  std::string out;
  for (auto _ : state) {
    RawDeflateEncrypt(gContent, kBlock, key.data(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gContent.size()));
}

void DecipherBlock(benchmark::State& state) {
  std::string data = gContent.substr(0, kBlock);
  for (auto _ : state) {
    DecipherBuffer(0, reinterpret_cast<std::uint8_t*>(data.data()), data.size(), kPassword);
    benchmark::DoNotOptimize(data.data());
  }
}

// The chaining done literally: one AES decryption after another.
void DecipherOneBlockAtATime(benchmark::State& state) {
  std::string data = gContent.substr(0, kBlock);
  auto* d = reinterpret_cast<std::uint8_t*>(data.data());
  for (auto _ : state) {
    const auto key = RipeMD128(kPassword);  // the buffer cipher derives its key per call too
    CryptoPP::AES::Decryption aes(key.data(), key.size());
    std::uint8_t f[16];
    std::fill(f, f + 16, 0xFF);
    for (std::size_t pos = 0; pos + 16 <= data.size(); pos += 16) {
      std::uint8_t c[16];
      std::copy(d + pos, d + pos + 16, c);
      aes.ProcessAndXorBlock(c, f, d + pos);
      for (int i = 0; i < 16; ++i) f[i] ^= c[i];
    }
    benchmark::DoNotOptimize(d);
  }
}

// What the reader asks of the archive before its first note: the book opened from its file,
// "[st].txt" looked up and the first note extracted.
void OpenBookToFirstNote(const std::string& path, const std::string& firstNote) {
  TReadOnlyFileStream file(path);
  TArchiver a;
  a.OpenArchive(file, false);
  a.Password = ParseBookHeader(a.GetFileComment()).archivePassword;
  TArcArchiveItem found;
  if (!a.FindFirst("[st].txt", found)) throw std::runtime_error("no [st].txt in " + path);
  std::string note;
  a.ExtractToString(firstNote, note);
  benchmark::DoNotOptimize(note.data());
}

void OpenBook(benchmark::State& state, const std::string* path) {
  for (auto _ : state) OpenBookToFirstNote(*path, gFiles.firstNote);
}

// A program run to its end, its output discarded. One that writes a file (`afterSync`)
// starts every run with nothing waiting to be written, so that the writeback of what ran
// before (the data files made for this table, the last run's output) lands on no program's
// time.
void Command(benchmark::State& state, const std::string& command, bool afterSync) {
  for (auto _ : state) {
    if (afterSync) {
      state.PauseTiming();
      ::sync();
      state.ResumeTiming();
    }
    if (RunQuiet(command) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

std::string Q(const std::string& s) { return "'" + s + "'"; }

// The last line a program printed, as a number; -1 when it failed.
double LastNumberPrinted(const std::string& command) {
  FILE* out = popen((command + " 2>/dev/null").c_str(), "r");
  if (!out) return -1;
  char line[128];
  double last = -1;
  while (std::fgets(line, sizeof line, out)) last = std::atof(line);
  return pclose(out) == 0 ? last : -1;
}

// The reader's tree on the million-entry book: its first top-level entry opened, then its
// child `row` expanded and its last child made current and painted; the time reader_bench
// measures for that alone.
void ReaderExpand(benchmark::State& state, int row) {
  const std::string command = gBin + "/reader_bench " + Q(gFiles.program1m) + " --expand " + std::to_string(row);
  for (auto _ : state) {
    const double ms = LastNumberPrinted(command);
    if (ms < 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(ms / 1000);
  }
}

bool gReaderOnly = false;  // --reader-only: the reader's rows of the million-entry book alone
bool gKeep = false;        // --keep: the reader's books made once and kept in the work folder

// The reader's books of an earlier run with --keep, when every one is in the work folder.
std::optional<PerfFiles> KeptReaderBooks() {
  namespace fs = std::filesystem;
  PerfFiles f;
  const auto at = [](const char* name) { return (fs::path(gWork) / name).string(); };
  f.smallProgram = at("program-small");
  f.smallBook = at("book-small.bbg");
  f.program1m = at("program-1m");
  f.book1m = at("book-1m.bbg");
  f.firstNote = "BQ0000000000000001.SKK";
  for (const std::string* path : {&f.smallProgram, &f.smallBook, &f.program1m, &f.book1m, &gKeptMark})
    if (!fs::exists(*path)) return std::nullopt;
  return f;
}

void RegisterCommands(const std::map<std::string, std::string>& commands) {
  for (const auto& [name, command] : commands)
    benchmark::RegisterBenchmark(name.c_str(), Command, command, name.starts_with("files/"))
        ->Iterations(name.starts_with("files/") || name.starts_with("book1m/") ? 3 : 5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void RegisterReader() {
  const std::string reader = gBin + "/reader_bench";
  RegisterCommands({
      {"start/reader-first-note", reader + " " + Q(gFiles.smallProgram)},
      {"book1m/reader-first-note", reader + " " + Q(gFiles.program1m)},
  });
  // Row 0 of the first top-level entry has 100,000 children, row 1 has 1,000.
  benchmark::RegisterBenchmark("book1m/expand-100000", ReaderExpand, 0)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("book1m/expand-1000", ReaderExpand, 1)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void Register() {
  RegisterReader();
  const auto ms = benchmark::kMillisecond;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  benchmark::RegisterBenchmark("machine/spin-one-thread", Spin, 1u)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("machine/spin-all-cores", Spin, cores)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("extract/one-thread", Extract, 1u)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("extract/raw-inflate-aes", RawInflateAes)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("extract/raw-libdeflate-aes", RawLibdeflateAes)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("extract/all-cores", Extract, 0u)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("add/all-cores", Add)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("add/raw-deflate1-aes", RawDeflateAes)->Iterations(3)->UseRealTime()->Unit(ms);
  benchmark::RegisterBenchmark("decipher/multi-block", DecipherBlock)->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("decipher/one-block-at-a-time", DecipherOneBlockAtATime)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);

  benchmark::RegisterBenchmark("book1m/archive-first-note", OpenBook, &gFiles.book1m)
      ->Iterations(5)
      ->UseRealTime()
      ->Unit(ms);
  benchmark::RegisterBenchmark("book2/archive-first-note", OpenBook, &gFiles.smallBook)
      ->Iterations(50)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);

  const std::string out = gWork + "/out";
  const std::string book = gBin + "/brenquil-book", reader = gBin + "/reader_bench";
  const std::map<std::string, std::string> commands = {
      {"files/ours-extract", book + " extract " + Q(gFiles.ours) + " content.bin -o " + Q(out + "/ours.bin") +
                                 " --password " + Q(kPassword)},
      {"files/unzip-zipcrypto", "unzip -o -qq -P " + Q(kPassword) + " " + Q(gFiles.zipCrypto) + " -d " + Q(out)},
      {"files/7z-aes256", "7z x -y " + Q(std::string("-p") + kPassword) + " " + Q("-o" + out) + " " +
                              Q(gFiles.zipAes)},
      {"book100k/reader-first-note", reader + " " + Q(gFiles.program100k)},
      {"book100k/unzip-l", "unzip -l " + Q(gFiles.zip100k)},
      {"book100k/brenquil-book-list", book + " list " + Q(gFiles.book100k)},
      {"book1m/unzip-l", "unzip -l " + Q(gFiles.zip1m)},
      {"book1m/brenquil-book-list", book + " list " + Q(gFiles.book1m)},
      {"start/minimal-qt-widget", reader + " --minimal"},
  };
  RegisterCommands(commands);
}

// Peak resident memory of the reader showing the first note of `program`'s book, in KiB.
long ReaderPeakKiB(const std::string& program) {
  const std::string log = gWork + "/time.log";
  const std::string command = "/usr/bin/time -v " + gBin + "/reader_bench " + Q(program) + " 2> " + Q(log);
  if (std::system((command + " >/dev/null").c_str()) != 0) return -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (const auto at = line.find("Maximum resident set size (kbytes):"); at != std::string::npos)
      return std::atol(line.c_str() + line.find(':', at) + 1);
  return -1;
}

// Peak resident memory of this program holding the million-entry book's archive open after
// the lookups the reader makes, in KiB: a run of its own, so nothing else of the table counts.
long ArchivePeakKiB(const std::string& self) {
  const std::string log = gWork + "/time-archive.log";
  const std::string command = "/usr/bin/time -v " + Q(self) + " --hold-book " + Q(gFiles.book1m) + " " +
                              Q(gFiles.firstNote) + " 2> " + Q(log);
  if (std::system((command + " >/dev/null").c_str()) != 0) return -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (const auto at = line.find("Maximum resident set size (kbytes):"); at != std::string::npos)
      return std::atol(line.c_str() + line.find(':', at) + 1);
  return -1;
}

// The machine's load averages: the cores other programs take are not ours to measure with.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Row {
  const char* figure;
  const char* baseline;
  double value;      // the ratio or amount shown
  const char* unit;  // "x" for ratios
  const char* target;
  bool met;
  bool reader = false;  // one of the reader's rows of the million-entry book
};

struct Peaks {
  long reader1g = -1, reader1m = -1, archive1m = -1;  // KiB
};

void PrintTable(const TableReporter& t, const Peaks& peaks, const std::string& loadBefore) {
  // Speed ratio: how many times faster the figure is than its baseline.
  const auto speed = [&](const char* f, const char* b) {
    const double sf = t.seconds(f), sb = t.seconds(b);
    return sf > 0 && sb > 0 ? sb / sf : 0.0;
  };
  // Time ratio: the figure's time over the baseline's.
  const auto time = [&](const char* f, const char* b) {
    const double sf = t.seconds(f), sb = t.seconds(b);
    return sf > 0 && sb > 0 ? sf / sb : 0.0;
  };
  const double mib = static_cast<double>(gContent.size()) / (1 << 20);
  char extractLabel[96], addLabel[96];
  std::snprintf(extractLabel, sizeof extractLabel, "extract %.0f MiB (mode 1 + AES-128), one thread", mib);
  std::snprintf(addLabel, sizeof addLabel, "add the same member, all cores");
  const double oneThread = speed("extract/one-thread", "extract/raw-inflate-aes");
  const double oneThreadLd = speed("extract/one-thread", "extract/raw-libdeflate-aes");
  const double allCores = speed("extract/all-cores", "extract/one-thread");
  const double vsUnzip = speed("files/ours-extract", "files/unzip-zipcrypto");
  const double vs7z = speed("files/ours-extract", "files/7z-aes256");
  const double add = speed("add/all-cores", "add/raw-deflate1-aes");
  const double sizeRatio = gZlibLevel1Size ? static_cast<double>(gMemberBlocksSize) / gZlibLevel1Size : 0;
  const double decipher = speed("decipher/multi-block", "decipher/one-block-at-a-time");
  const double open = time("book100k/reader-first-note", "book100k/unzip-l");
  const double openVsList = time("book100k/reader-first-note", "book100k/brenquil-book-list");
  const double start = time("start/reader-first-note", "start/minimal-qt-widget");
  const auto toMiB = [](long kib) { return kib < 0 ? -1 : static_cast<double>(kib) / 1024; };
  const double peakMiB = toMiB(peaks.reader1g);
  const double archivePeakMiB = toMiB(peaks.archive1m);
  const double reader1mPeakMiB = toMiB(peaks.reader1m);
  const double reader1m = time("book1m/reader-first-note", "start/reader-first-note");
  const double expand = time("book1m/expand-100000", "book1m/expand-1000");
  const double open1m = time("book1m/archive-first-note", "book2/archive-first-note");
  const double open1mVsStart = time("book1m/archive-first-note", "start/reader-first-note");
  const double list1m = time("book1m/brenquil-book-list", "book1m/unzip-l");
  // Each thread of the all-cores run does the one-thread run's work.
  const double coresGot =
      speed("machine/spin-all-cores", "machine/spin-one-thread") * std::max(1u, std::thread::hardware_concurrency());
  const Row rows[] = {
      {"cores this process gets (arithmetic on every core)", "one thread of the same arithmetic", coresGot,
       "x", "-", true},
      {extractLabel, "zlib inflate + raw AES, one thread", oneThread, "x", ">= 1.8", oneThread >= 1.8},
      {"same, one thread", "libdeflate inflate + raw AES, one thread", oneThreadLd, "x", ">= 0.9",
       oneThreadLd >= 0.9},
      {"same, all cores", "our one-thread figure", allCores, "x", ">= 1.7", allCores >= 1.7},
      {"same content from a file (brenquil-book extract)", "unzip -P, ZipCrypto deflate zip", vsUnzip, "x", ">= 10",
       vsUnzip >= 10},
      {"same content from a file (brenquil-book extract)", "7z x, AES-256 deflate zip", vs7z, "x", ">= 3", vs7z >= 3},
      {addLabel, "zlib deflate level 1 + raw AES, one thread", add, "x", ">= 3.5", add >= 3.5},
      {"size of the mode-1 member", "zlib level 1, same blocks (size)", sizeRatio, "x", "<= 1.01",
       sizeRatio > 0 && sizeRatio <= 1.01},
      {"decipher a 512 KiB block, multi-block path", "one block at a time", decipher, "x", "> 1", decipher > 1},
      {"open a 100,000-entry book to its first note", "unzip -l, zip of as many entries (time)", open, "x",
       "<= 1.0", open > 0 && open <= 1.0},
      {"open a 100,000-entry book to its first note", "brenquil-book list, same book (time)", openVsList, "x", "-",
       true},
      {"reader holding a 1 GiB book: peak resident memory", "-", peakMiB, "MiB", "< 100",
       peakMiB > 0 && peakMiB < 100},
      {"reader start to first note painted (offscreen)", "minimal Qt widget program (time)", start, "x", "<= 2.0",
       start > 0 && start <= 2.0},
      {"1,000,000 entries: archive opened, first note read", "the same, two-entry book (time)", open1m, "x", "-",
       true},
      {"1,000,000 entries: archive opened, first note read", "reader start to first note, two entries (time)",
       open1mVsStart, "x", "-", true},
      {"1,000,000 entries: archive open, peak resident", "- (a program holding only the archive)", archivePeakMiB,
       "MiB", "-", true},
      {"1,000,000 entries: brenquil-book list", "unzip -l, zip of as many entries (time)", list1m, "x", "<= 0.3",
       list1m > 0 && list1m <= 0.3},
      {"1,000,000 entries: reader open to first note painted", "reader start to first note, two entries (time)",
       reader1m, "x", "<= 10", reader1m > 0 && reader1m <= 10, true},
      {"1,000,000 entries: expand 100,000 children, jump to last", "the same with a node of 1,000 children (time)",
       expand, "x", "<= 2.0", expand > 0 && expand <= 2.0, true},
      {"1,000,000 entries: reader's peak resident memory", "- (first note painted)", reader1mPeakMiB, "MiB", "<= 150",
       reader1mPeakMiB > 0 && reader1mPeakMiB <= 150, true},
  };
  std::printf("\n%-52s | %-46s | %9s | %-7s | %s\n", "figure", "baseline (same run)", "value", "target", "met");
  std::printf("%s\n", std::string(132, '-').c_str());
  for (const Row& r : rows)
    if (r.reader || !gReaderOnly)
      std::printf("%-52s | %-46s | %7.2f %-3s | %-7s | %s\n", r.figure, r.baseline, r.value, r.unit, r.target,
                  std::strcmp(r.target, "-") == 0 ? "-" : r.met ? "met" : "NOT met");
  std::printf("\ncores: %u   load average (1, 5, 15 min) before: %s, after: %s\n", std::thread::hardware_concurrency(),
              loadBefore.c_str(), LoadAverage().c_str());
  if (!gReaderOnly)
    std::printf("content: %.0f MiB of mixed text and JPEG pictures   speed ratios: baseline time / figure time;"
              " (time) rows: figure time / baseline time\n",
              mib);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--hold-book") {  // the archive memory row's own run
    OpenBookToFirstNote(argv[2], argv[3]);
    return 0;
  }
  std::size_t sizeMiB = 256;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bin" && i + 1 < argc) gBin = argv[++i];
    else if (a == "--work" && i + 1 < argc) gWork = argv[++i];
    else if (a == "--size" && i + 1 < argc) sizeMiB = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--reader-only") gReaderOnly = true;
    else if (a == "--keep") gKeep = true;
    else rest.push_back(argv[i]);
  }
  if (gBin.empty() || gWork.empty()) {
    std::fprintf(stderr, "usage: perf_table --bin DIR --work DIR [--size MiB] [--reader-only [--keep]]\n");
    return 2;
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::filesystem::create_directories(gWork + "/out");
  TableReporter reporter;
  if (gReaderOnly) {
    gKeptMark = gWork + "/reader-books-made";
    if (const auto kept = gKeep ? KeptReaderBooks() : std::nullopt) {
      gFiles = *kept;
    } else {
      std::filesystem::remove(gKeptMark);
      gFiles = MakeReaderBooks(gWork);
      std::ofstream(gKeptMark) << "the reader's books, whole\n";  // a run stopped while making them leaves none
    }
    const std::string loadBefore = LoadAverage();
    Peaks peaks;
    peaks.reader1m = ReaderPeakKiB(gFiles.program1m);
    RegisterReader();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, peaks, loadBefore);
    benchmark::Shutdown();
    return 0;
  }

  std::fprintf(stderr, "making %zu MiB of content...\n", sizeMiB);
  gContent = MixedContent(sizeMiB << 20, 1);
  {
    TMemoryStream s;
    TArchiver a;
    a.OpenArchive(s, true);
    a.Password = kPassword;
    a.AddFromString("content.bin", gContent, 32);
    a.CloseArchive();
    gArchive = std::move(s.DataString());
  }
  for (const std::string& b : StoredBlocks(gArchive)) gMemberBlocksSize += b.size();
  for (std::size_t at = 0; at < gContent.size(); at += kBlock) {
    const std::size_t n = std::min(kBlock, gContent.size() - at);
    uLongf z = compressBound(static_cast<uLong>(n));
    std::string out(z, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &z, reinterpret_cast<const Bytef*>(gContent.data() + at),
              static_cast<uLong>(n), 1);
    gZlibLevel1Size += z;
  }
  gFiles = MakePerfFiles(gWork, gContent);
  const std::string loadBefore = LoadAverage();
  Peaks peaks;
  peaks.reader1g = ReaderPeakKiB(gFiles.program1g);
  peaks.reader1m = ReaderPeakKiB(gFiles.program1m);
  peaks.archive1m = ArchivePeakKiB(std::filesystem::canonical("/proc/self/exe").string());
  Register();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter, peaks, loadBefore);
  benchmark::Shutdown();
  return 0;
}
