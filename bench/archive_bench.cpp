// Member extraction and creation against the raw codec and cipher work on the same blocks,
// measured in the same run; and the peak memory of extracting a large member.
#include <cryptopp/aes.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/crypto/digest.h"
#include "archive/stream.h"
#include "ratio_reporter.h"
#include "raw_baseline.h"

namespace {

using namespace brenquil;

// Plain size of the benchmark member. Every benchmark here reports this many bytes per iteration,
// so throughputs compare directly even where the work is done on compressed or enciphered bytes.
constexpr std::size_t kMember = 64u << 20;
// Sizes the baseline's output buffer: each inflated block must fit in it.
constexpr std::size_t kBlock = 512u << 10;  // mode 1
constexpr char kPassword[] = "bench password";

// Text-like content that deflates to roughly a third.
const std::string& Content() {
  // Built once, on first use, so generating 64 MiB is never timed. Later calls return the same
  // string, and the extract and baseline checks compare against it.
  static const std::string content = [] {
    std::string s(kMember, '\0');
    // Fixed seed: the content is the same in every run.
    std::uint32_t x = 88172645u;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // One shift-xor step per byte. Its bits pick a character of the 43-character phrase, and the
      // modulo keeps the index inside the phrase, never at its terminating NUL.
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      s[i] = "the quick brown fox jumps over a lazy dog, "[(x >> 3) % 43];
    }
    return s;
  }();
  return content;
}

// The archive holding the content as one member: zlib mode 1, AES-128.
const std::string& Archive() {
  // The archive is made once, in memory, with the same AddFromStream arguments as BM_CreateMember.
  // Its bytes are taken only after CloseArchive, once the archiver has finished writing.
  static const std::string archive = [] {
    TMemoryStream s;
    TMemoryStream source(Content());
    TArchiver a;
    a.OpenArchive(s, true);
    a.Password = kPassword;
    a.AddFromStream("member", source, 0, 0, 32);
    a.CloseArchive();
    return s.DataString();
  }();
  return archive;
}

void BM_ExtractMember(benchmark::State& state) {
  // The archive is opened and the password set once, outside the timed loop. Each iteration then
  // times only the extraction of the member.
  TMemoryStream archive(Archive());
  TArchiver a;
  a.OpenArchive(archive, false);
  a.Password = kPassword;
  TMemoryStream out;
  // Reserving the full member size keeps string growth out of the timings; SetSize(0) below reuses
  // that capacity.
  out.DataString().reserve(kMember);
  for (auto _ : state) {
    out.SetSize(0);
    a.ExtractToStream("member", out);
    benchmark::DoNotOptimize(out.DataString().data());
  }
  // Only the last iteration's output is checked. A mismatch reports an error instead of a speed.
  if (out.DataString() != Content()) state.SkipWithError("extracted content differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMember));
}
// The fixed iteration count becomes part of the benchmark's name ("/iterations:4"). The PrintRatio
// calls in main look results up by that name, so both must change together.
BENCHMARK(BM_ExtractMember)->Unit(benchmark::kMillisecond)->Iterations(4);

// The limit: the same blocks deciphered with the library's multi-block AES decryption (plus
// the feedback XOR the chaining needs) and inflated, one inflate per block.
void BM_RawDecryptAndInflate(benchmark::State& state) {
  // The key is derived here independently of the archiver. The output check after the loop fails
  // if it differs from the key the member was enciphered with.
  const std::vector<std::string> blocks = bench::StoredBlocks(Archive());
  const auto key = RipeMD128(kPassword);
  CryptoPP::AES::Decryption aes(key.data(), key.size());
  CryptoPP::AES::Encryption tailCipher(key.data(), key.size());
  // `work` is scratch space for the helper. `out` holds one inflated block, of which the helper
  // reports the first n bytes as valid.
  std::string work, out(kBlock, '\0'), all;
  all.reserve(kMember);
  for (auto _ : state) {
    all.clear();
    for (const std::string& b : blocks) {
      const std::size_t n = bench::RawDecipherInflate(b, work, out, aes, tailCipher);
      all.append(out.data(), n);
    }
    benchmark::DoNotOptimize(all.data());
  }
  if (all != Content()) state.SkipWithError("baseline output differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMember));
}
BENCHMARK(BM_RawDecryptAndInflate)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_CreateMember(benchmark::State& state) {
  // The archive stream keeps its reserved capacity across iterations. Each iteration opens a fresh
  // archiver on it for creation.
  TMemoryStream source(Content());
  TMemoryStream archive;
  archive.DataString().reserve(kMember);
  for (auto _ : state) {
    TArchiver a;
    a.OpenArchive(archive, true);
    a.Password = kPassword;
    a.AddFromStream("member", source, 0, 0, 32);
    benchmark::DoNotOptimize(archive.DataString().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMember));
}
BENCHMARK(BM_CreateMember)->Unit(benchmark::kMillisecond)->Iterations(4);

// The limit: deflate level 1 per block and AES-128 CBC encryption of its whole blocks.
void BM_RawDeflateAndEncrypt(benchmark::State& state) {
  const std::string& content = Content();
  const auto key = RipeMD128(kPassword);
  std::string out;
  for (auto _ : state) {
    // The helper rewrites `out` in every iteration from the whole content, cut into kBlock pieces.
    bench::RawDeflateEncrypt(content, kBlock, key.data(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMember));
}
BENCHMARK(BM_RawDeflateAndEncrypt)->Unit(benchmark::kMillisecond)->Iterations(4);

// A member of a ZIP-family archive (method 8) is one raw deflate stream. The reader inflates
// it as a stream, a MiB at a time; the alternative is one call on the whole member held in
// memory. Both produce the plain bytes and their CRC.
const std::string& RawDeflated() {
  // windowBits -15 makes zlib write a raw deflate stream with no zlib header or trailer, the form
  // a method-8 member holds. deflateBound sizes the output so that one Z_FINISH call finishes the
  // stream; the string is then cut to total_out.
  static const std::string deflated = [] {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, kMember), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Content().data()));
    z.avail_in = static_cast<uInt>(kMember);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }();
  return deflated;
}

void BM_ZipMemberStreamed(benchmark::State& state) {
  const std::string& in = RawDeflated();
  std::string out(1 << 20, '\0');
  std::uint32_t crc = 0;
  for (auto _ : state) {
    z_stream z{};
    // -15 again: inflate expects raw deflate, matching RawDeflated.
    inflateInit2(&z, -15);
    crc = 0;
    int r = Z_OK;
    // The outer loop feeds the input in 1 MiB slices and stops early at the stream's end. The
    // inner loop keeps draining while inflate fills the whole output buffer, because a full buffer
    // means more output may be pending for the same slice.
    for (std::size_t at = 0; at < in.size() && r != Z_STREAM_END; at += 1 << 20) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + at));
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(1 << 20, in.size() - at));
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        r = inflate(&z, Z_NO_FLUSH);
        // The CRC is updated only over the bytes inflate just produced (buffer size minus
        // avail_out), so it runs across all chunks.
        crc = libdeflate_crc32(crc, out.data(), out.size() - z.avail_out);
      } while (r == Z_OK && z.avail_out == 0);
    }
    inflateEnd(&z);
    benchmark::DoNotOptimize(crc);
  }
  // The streamed result is judged by its CRC alone, against libdeflate's CRC of the original
  // content.
  if (crc != libdeflate_crc32(0, Content().data(), kMember)) state.SkipWithError("output differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMember));
}
BENCHMARK(BM_ZipMemberStreamed)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ZipMemberWhole(benchmark::State& state) {
  const std::string& in = RawDeflated();
  // The decompressor is allocated once; only the output buffer is allocated inside the timed loop.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::uint32_t crc = 0;
  for (auto _ : state) {
    std::string out(kMember, '\0');
    // With nullptr for the actual size, libdeflate succeeds only if the output fills the buffer
    // exactly. The buffer is therefore sized to the known plain length.
    if (libdeflate_deflate_decompress(d, in.data(), in.size(), out.data(), out.size(), nullptr) != LIBDEFLATE_SUCCESS)
      state.SkipWithError("inflate failed");
    crc = libdeflate_crc32(0, out.data(), out.size());
    benchmark::DoNotOptimize(crc);
  }
  libdeflate_free_decompressor(d);
  if (crc != libdeflate_crc32(0, Content().data(), kMember)) state.SkipWithError("output differs");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMember));
}
BENCHMARK(BM_ZipMemberWhole)->Unit(benchmark::kMillisecond)->Iterations(4);

// Content of any length made block by block, never held whole.
class GeneratedStream : public TStream {
 public:
  explicit GeneratedStream(std::int64_t size) : size_(size) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    // The bytes depend only on their absolute position, so any read at any offset produces the
    // same content without storing it.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - pos_));
    auto* b = static_cast<char*>(buffer);
    // The mask limits the index to 0–15.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>("abcdefgh  etaoin\n"[((pos_ + i) * 2654435761u >> 7) & 15]);
    pos_ += static_cast<std::int64_t>(n);
    return n;
  }
  // The stream is only ever read as a source: writes are refused and size changes ignored.
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    pos_ = (origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? pos_ : size_) + offset;
    return pos_;
  }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t) override {}

 private:
  std::int64_t size_;
  std::int64_t pos_ = 0;
};

// Peak resident memory (KiB) of a child process that runs `work`.
long ChildPeakKiB(void (*work)(const std::string&), const std::string& path) {
  // Measuring in a forked child makes ru_maxrss, which is in KiB on Linux, reflect this work on
  // top of the parent's memory at fork time. The pipe carries the figure back, and stays -1 if
  // nothing arrives.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    work(path);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long kib = usage.ru_maxrss;
    [[maybe_unused]] const auto w = write(fds[1], &kib, sizeof kib);
    // _exit ends the child without running the parent's exit handlers or static destructors.
    _exit(0);
  }
  close(fds[1]);
  long kib = -1;
  [[maybe_unused]] const auto r = read(fds[0], &kib, sizeof kib);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return kib;
}

void PrintPeakMemory() {
  char name[] = "/tmp/brenquil-benchXXXXXX";
  // mkstemp only reserves a unique name. Its descriptor is closed because the archiver opens the
  // file itself by FileName.
  const int fd = mkstemp(name);
  if (fd < 0) return;
  close(fd);
  const std::string path = name;
  {
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.Password = kPassword;
    // A 256 MiB member generated block by block, so the parent never holds it whole.
    GeneratedStream source(256ll << 20);
    a.AddFromStream("large", source, 0, 0, 32);
    a.CloseArchive();
  }
  // The peak of a child that only opens the archive. Subtracting it leaves what extraction itself
  // adds, which the printout also expresses in 512 KiB blocks.
  const long idle = ChildPeakKiB([](const std::string& p) {
    TArchiver a;
    a.FileName = p;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  }, path);
  const long extracting = ChildPeakKiB([](const std::string& p) {
    TArchiver a;
    a.FileName = p;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    a.Password = kPassword;
    TNullStream sink;
    a.ExtractToStream("large", sink);
  }, path);
  std::printf("%-58s %8ld KiB (archive open, idle: %ld KiB; extra %ld KiB = %.1f blocks of 512 KiB)\n",
              "peak memory extracting a 256 MiB member from a file", extracting, idle, extracting - idle,
              static_cast<double>(extracting - idle) / 512);
  std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Archive() in the next line also builds the 64 MiB content.
  PrintPeakMemory();  // first, while the process is still small
  Archive();          // built before timing
  brenquil::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (throughput of the figure / throughput of its baseline, same run):\n");
  // The names passed here must match the registered names exactly, suffix included.
  reporter.PrintRatio("extract 64 MiB member (zlib 1 + AES-128) vs raw decrypt + inflate", "BM_ExtractMember/iterations:4",
                      "BM_RawDecryptAndInflate/iterations:4", 0.9);
  reporter.PrintRatio("create 64 MiB member (zlib 1 + AES-128) vs raw deflate 1 + AES", "BM_CreateMember/iterations:4",
                      "BM_RawDeflateAndEncrypt/iterations:4", 0.9);
  brenquil::bench::RatioReporter::PrintMachine();
  benchmark::Shutdown();
  return 0;
}
