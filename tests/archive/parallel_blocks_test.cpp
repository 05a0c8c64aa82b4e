// Blocks coded on several threads: everything the caller can see — bytes written, where a
// failing member stops, progress, cancel and the password prompt — equals the one-thread path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/block_pipeline.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/failing_stream.h"
#include "tests/archive/scripted_dialogs.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

// One thread is the reference run that every parallel outcome is compared against.
constexpr unsigned kSerial = 1;
constexpr unsigned kParallel = 4;  // more threads than this machine's cores still orders blocks
// With these values a content of kBlock * (kBlocks - 1) + 100 = 24676 bytes fills six whole blocks
// and a seventh of 100 bytes, so the last block is the short one.
constexpr std::uint32_t kBlock = 4096;
constexpr int kBlocks = 7;

// Sets the block thread count for one scope and sets it to 0 again on leaving it, including when
// an assertion or exception ends the scope early.
struct ThreadSetting {
  explicit ThreadSetting(unsigned n) { SetBlockThreadCount(n); }
  ~ThreadSetting() { SetBlockThreadCount(0); }
};

// Reads a little-endian 32-bit word: bytes 01 02 00 00 give 0x0201 = 513; the top byte is widened
// to uint32_t before its shift by 24 so the result is not formed in a signed int.
std::uint32_t U32(const std::string& s, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Writes the word low byte first, the order U32 reads back.
void SetU32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Offset of the member data of the archive's first member.
std::size_t MemberDataOffset(const std::string& archive) {
  // Adds the two 16-bit lengths stored at offsets 26 and 28 to the 30-byte fixed header; for
  // fields holding 1 and 0 the data starts at 31.
  return 30 + (U32(archive, 26) & 0xFFFF) + (U32(archive, 28) & 0xFFFF);
}
// Offset of block `k`'s length word in the first member.
std::size_t BlockOffset(const std::string& archive, int k) {
  // Block length words start 50 bytes into the member data, and each block is its 4-byte length
  // word followed by that many bytes, so block k is reached by hopping over the k blocks before
  // it.
  std::size_t at = MemberDataOffset(archive) + 50;
  for (int i = 0; i < k; ++i) at += 4 + U32(archive, at);
  return at;
}

// Everything the caller can observe from one run; the defaulted == compares all four fields, so
// serial and parallel runs must agree on each of them.
struct Outcome {
  bool threw = false;
  std::string written;
  std::vector<std::string> prompts;
  std::vector<double> progress;
  bool operator==(const Outcome&) const = default;
};

// Extracts member "m" into memory with the given thread count and queued password answers. An
// EArcException is recorded rather than passed on, so the bytes written before a failure are still
// compared. No progress handler is set here, so progress stays empty.
Outcome ExtractWith(unsigned threads, const std::string& archive, const std::string& password,
                    std::deque<std::optional<std::string>> answers = {}) {
  ThreadSetting setting(threads);
  ScriptedDialogs dialogs;
  dialogs.passwords = std::move(answers);
  TMemoryStream s(archive);
  TArchiver a;
  a.OpenArchive(s, false);
  a.Password = password;
  Outcome out;
  TMemoryStream destination;
  try {
    a.ExtractToStream("m", destination);
  } catch (const EArcException&) {
    out.threw = true;
  }
  // Read after the try, so partial output from a failed member is kept.
  out.written = destination.DataString();
  out.prompts = dialogs.captions;
  return out;
}

// --- reading ---

struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
  int blocksKept;  // whole blocks that reach the destination before the member fails
  // Whether the serial extraction must throw.
  bool fails;
};

// ctest names each row by what this prints.
void PrintTo(const Damage& d, std::ostream* os) { *os << RowName(d.name); }

class ParallelRead : public ::testing::TestWithParam<Damage> {};

TEST_P(ParallelRead, WritesAndFailsAsTheSerialPath) {
  const Damage& d = GetParam();
  // 4096 * 6 + 100 = 24676 bytes: six whole blocks and a 100-byte seventh.
  const std::string content = Content(kBlock * (kBlocks - 1) + 100);
  // Each damage is checked on a plain and on an encrypted member.
  for (const std::string password : {"", "pw"}) {
    MemberSpec m("m", content, password);
    m.blockSize = kBlock;
    std::string archive = BuildArchive({m});
    // The damage is applied to the built archive bytes, after any checksums were written.
    d.apply(archive);
    const Outcome serial = ExtractWith(kSerial, archive, password);
    const Outcome parallel = ExtractWith(kParallel, archive, password);
    EXPECT_EQ(parallel, serial) << d.name << (password.empty() ? "" : " encrypted");
    EXPECT_EQ(serial.threw, d.fails) << d.name;
    // -1 means the whole content; otherwise the kept blocks are whole, e.g. 3 blocks give 3 * 4096
    // = 12288 bytes.
    const std::size_t kept = d.blocksKept < 0 ? content.size() : static_cast<std::size_t>(d.blocksKept) * kBlock;
    EXPECT_EQ(parallel.written, content.substr(0, kept)) << d.name;
  }
}

// A flipped bit in block 3 keeps blocks 0 to 2, and a length of 0x7FFFFFF0 for block 4 reaches far
// past the archive, keeping blocks 0 to 3. A flipped directory CRC still writes the whole content
// and only fails the member.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParallelRead,
    ::testing::Values(
        Damage{"intact", [](std::string&) {}, -1, false},
        Damage{"damaged middle block", [](std::string& a) { a[BlockOffset(a, 3) + 10] ^= 0x40; }, 3, true},
        Damage{"damaged first block", [](std::string& a) { a[BlockOffset(a, 0) + 10] ^= 0x40; }, 0, true},
        Damage{"length past the member", [](std::string& a) { SetU32(a, BlockOffset(a, 4), 0x7FFFFFF0); }, 4, true},
        Damage{"directory CRC", [](std::string& a) { a[CentralDirOffset(a) + 16] ^= 1; }, -1, true},
        // One plain byte more expected than the blocks hold: the last block is short.
        Damage{"last block short",
               [](std::string& a) {
                 // Both the word at data + 8 and the directory's word at + 24 are raised by one,
                 // so 24677 plain bytes are expected while the blocks hold 24676; six whole blocks
                 // (24576 bytes) are written before the failure.
                 const std::size_t data = MemberDataOffset(a);
                 SetU32(a, data + 8, U32(a, data + 8) + 1);
                 SetU32(a, CentralDirOffset(a) + 24, U32(a, CentralDirOffset(a) + 24) + 1);
               },
               kBlocks - 1, true},
        Damage{"block count beyond the blocks", [](std::string& a) {
                 // One more block is announced than stored, so the 100-byte block now sits where a
                 // full one is expected and only the six whole blocks are kept.
                 const std::size_t data = MemberDataOffset(a);
                 SetU32(a, data + 16, U32(a, data + 16) + 1);
               }, kBlocks - 1, true}));  // the real last block is no longer the short one

TEST(ParallelRead, PasswordPromptAsTheSerialPath) {
  const std::string content = Content(kBlock * 5);
  MemberSpec m("m", content, "right");
  m.blockSize = kBlock;
  const std::string archive = BuildArchive({m});
  struct Row {
    std::deque<std::optional<std::string>> answers;
    std::string written;
    std::size_t prompts;
  };
  const Row rows[] = {
      {{"also wrong", "right"}, content, 2},
      {{std::nullopt}, "", 1},  // cancelled: skipped, nothing written, no error
  };
  for (const Row& row : rows) {
    // The archive is encrypted with "right" and every run starts with "wrong", so each row begins
    // with a prompt. The first row needs two prompts, because its first answer is wrong too.
    const Outcome serial = ExtractWith(kSerial, archive, "wrong", row.answers);
    const Outcome parallel = ExtractWith(kParallel, archive, "wrong", row.answers);
    EXPECT_EQ(parallel, serial);
    EXPECT_FALSE(parallel.threw);
    EXPECT_EQ(parallel.written, row.written);
    EXPECT_EQ(parallel.prompts.size(), row.prompts);
  }
}

// Progress before each block, and a cancel: the same fractions and the same file.
TEST(ParallelRead, ProgressAndCancelAsTheSerialPath) {
  // Exactly six full blocks, so an uncancelled run reports progress at least six times.
  MemberSpec m("m", Content(kBlock * 6), "");
  m.blockSize = kBlock;
  const std::string archive = BuildArchive({m});
  // 0 never cancels; 3 cancels on the third progress call.
  for (const int cancelAt : {0, 3}) {
    Outcome seen[2];
    for (const unsigned threads : {kSerial, kParallel}) {
      ThreadSetting setting(threads);
      TempFolder dir;
      TMemoryStream s(archive);
      TArchiver a;
      a.OpenArchive(s, false);
      // Extracts to a real folder, because a cancelled member is checked by whether its file still
      // exists.
      a.BaseDir = dir.path();
      Outcome& out = seen[threads == kSerial ? 0 : 1];
      a.OnFileProgress = [&](TBaseArchiver&, double fraction, bool& cancel) {
        out.progress.push_back(fraction);
        cancel = cancelAt > 0 && static_cast<int>(out.progress.size()) == cancelAt;
      };
      a.ExtractFiles("*.*");
      // A cancelled member is deleted.
      out.written = std::filesystem::exists(dir.path("m")) ? ReadFile(dir.path("m")) : "(deleted)";
    }
    EXPECT_EQ(seen[1], seen[0]) << "cancel at " << cancelAt;
    // At least one progress call per block without a cancel; with one, at least as many as it took
    // to reach it.
    EXPECT_GE(seen[0].progress.size(), cancelAt > 0 ? static_cast<std::size_t>(cancelAt) : 6u);
  }
}

// --- writing ---

std::string AddWith(unsigned threads, const std::string& content, int level, const std::string& password) {
  // Adds one member with fixed attributes and time, so two runs differ only in the thread count.
  ThreadSetting setting(threads);
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  a.SetCompressionMode(static_cast<unsigned>(level));
  a.Password = password;
  a.AddFromString("m", content, 32, 1700000000);
  a.CloseArchive();
  return s.DataString();
}

TEST(ParallelWrite, SameArchiveBytesAsTheSerialPath) {
  // Blocks of 512 KiB = 524288 bytes; the +1 size leaves a one-byte last block.
  const std::size_t block = 512u << 10;
  for (const int mode : {0, 1}) {
    for (const std::size_t size : {3 * block, 3 * block + 1}) {
      for (const std::string password : {"", "pw"}) {
        const std::string content = Content(size);
        std::string serial = AddWith(kSerial, content, mode, password);
        std::string parallel = AddWith(kParallel, content, mode, password);
        if (!password.empty()) {
          // The check bytes are random per member; everything else must match.
          const std::size_t check = MemberDataOffset(serial) + 24;  // CheckCrc and CheckBytes
          ASSERT_EQ(check, MemberDataOffset(parallel) + 24);
          // Twenty bytes are cleared in both copies, so only the random check data is left out of
          // the comparison.
          std::fill(serial.begin() + static_cast<std::ptrdiff_t>(check),
                    serial.begin() + static_cast<std::ptrdiff_t>(check + 20), '\0');
          std::fill(parallel.begin() + static_cast<std::ptrdiff_t>(check),
                    parallel.begin() + static_cast<std::ptrdiff_t>(check + 20), '\0');
        }
        EXPECT_TRUE(parallel == serial) << "mode " << mode << " size " << size << " password " << password;
        TMemoryStream s(parallel);
        TArchiver b;
        b.OpenArchive(s, false);
        // Reading the parallel archive back checks that its stored CRC belongs to the content.
        EXPECT_EQ(b.Item(0).header.crc32, Crc(content));
      }
    }
  }
}

struct WriteOutcome {
  bool threw = false;
  std::string archive;
  std::vector<double> progress;
  bool operator==(const WriteOutcome&) const = default;
};

// failAt picks which write of the stream fails. It is set only after OpenArchive, so the failure
// is armed while the member is added.
WriteOutcome AddFailing(unsigned threads, const std::string& content, int failAt, int cancelAt) {
  ThreadSetting setting(threads);
  FailingStream s;
  WriteOutcome out;
  {
    TArchiver a;
    a.OpenArchive(s, true);
    a.OnFileProgress = [&](TBaseArchiver&, double fraction, bool& cancel) {
      out.progress.push_back(fraction);
      cancel = cancelAt > 0 && static_cast<int>(out.progress.size()) == cancelAt;
    };
    s.failAt = failAt;
    try {
      // Any std::exception counts, since the failure starts in the stream rather than in the
      // archive layer.
      a.AddFromString("m", content, 32, 1700000000);
    } catch (const std::exception&) {
      out.threw = true;
    }
  }
  out.archive = s.DataString();
  return out;
}

// Every failing write in turn, and a cancel between blocks: the same archive, the same
// error and the same progress as the serial path.
TEST(ParallelWrite, FailuresAndCancelAsTheSerialPath) {
  // Four blocks of 524288 bytes plus 7 gives five blocks, the last one 7 bytes long.
  const std::string content = Content((512u << 10) * 4 + 7);
  // Failures are armed at writes 1 to 15; 0 arms none and is used for the cancel runs.
  for (int failAt = 1; failAt < 16; ++failAt) {
    const WriteOutcome serial = AddFailing(kSerial, content, failAt, 0);
    EXPECT_EQ(AddFailing(kParallel, content, failAt, 0), serial) << "write " << failAt;
  }
  for (const int cancelAt : {1, 3}) {
    const WriteOutcome serial = AddFailing(kSerial, content, 0, cancelAt);
    EXPECT_EQ(AddFailing(kParallel, content, 0, cancelAt), serial) << "cancel at " << cancelAt;
  }
}

}  // namespace
}  // namespace brenquil::test
