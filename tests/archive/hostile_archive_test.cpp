// Archives whose fields lie: counts, sizes, offsets and lengths that disagree with the bytes
// there are. Each fails cleanly — the archive layer's error, or the stream's read error for a
// directory that runs past the end — or reads what is really there; none allocates by the lie
// or hands out wrong bytes as a member.
#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/internal/le.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/scripted_dialogs.h"

namespace brenquil::test {
namespace {

// One field of the archive's bytes written over, as the writer writes it.
void Set16(std::string& s, std::size_t at, std::uint16_t v) { le::putU16(reinterpret_cast<std::uint8_t*>(s.data() + at), v); }
void Set32(std::string& s, std::size_t at, std::uint32_t v) { le::putU32(reinterpret_cast<std::uint8_t*>(s.data() + at), v); }

// An archive error by the name of its native code, so that a row says which error it expects.
std::string NativeName(int native) {
  static const struct {
    int code;
    const char* name;
  } kNames[] = {
      {native::kMemberFailed, "kMemberFailed"},   {native::kInvalidArchive, "kInvalidArchive"},
      {native::kShortSource, "kShortSource"},     {native::kOldRecordMissing, "kOldRecordMissing"},
      {native::kBadCompressionMode, "kBadCompressionMode"},
  };
  for (const auto& n : kNames)
    if (n.code == native) return n.name;
  return "native " + std::to_string(native);
}

// Offsets in an archive of BuildArchive without an archive comment.
std::size_t EndRecord(const std::string& a) { return a.size() - 22; }
std::size_t FirstCentral(const std::string& a) { return CentralDirOffset(a); }
constexpr std::size_t kFirstMemberHeader = 30 + 1;  // local header, name "a"

const std::string kContentA(70000, 'q');
const std::string kContentB = "second";

// What a reader does with a lying archive: open, list, extract every member. Returns how it
// ended: "refused: " and the error when it does not open; otherwise per member in directory
// order "<name> read" (the true bytes), "<name> cancelled" (garbage that reads as an
// encrypted member asks for a password, which is cancelled) or "<name> failed: " and the
// error. Wrong bytes handed out as a member are a failure of the test itself.
std::string ReadAll(const std::string& bytes, const char* what) {
  ScriptedDialogs dialogs;  // every password question is cancelled
  TMemoryStream s(bytes);
  TArchiver a;
  try {
    a.OpenArchive(s, false);
  } catch (const EArcException& e) {
    return "refused: " + NativeName(e.NativeError());
  } catch (const EStreamError& e) {
    return std::string("refused: ") + e.what();
  }
  std::string outcome = a.DirectoryRebuilt() ? "rebuilt: " : "";
  for (int i = 0; i < a.Count(); ++i) {
    const std::string name = a.Item(i).Name;
    outcome += (i == 0 ? "" : ", ") + name;
    TMemoryStream out;
    try {
      const std::size_t asked = dialogs.captions.size();
      a.ExtractItem(i, out);
      if (dialogs.captions.size() > asked && out.Size() == 0) {
        outcome += " cancelled";
        continue;
      }
      EXPECT_TRUE(name == "a" || name == "b") << what << ": " << name;
      EXPECT_TRUE(out.DataString() == (name == "a" ? kContentA : kContentB))
          << what << ": " << name << " gave " << out.Size() << " bytes";
      outcome += " read";
    } catch (const EArcException& e) {
      outcome += " failed: " + NativeName(e.NativeError());
    } catch (const EStreamError& e) {
      outcome += std::string(" failed: ") + e.what();
    }
  }
  return outcome;
}

TEST(HostileArchive, LyingCountsSizesAndOffsetsFailCleanly) {
  const struct {
    const char* what;
    const char* outcome;  // as ReadAll tells it
    std::function<void(std::string&)> apply;
  } rows[] = {
      {"entry count beyond the directory", "refused: Stream read error",
       [](std::string& a) { Set16(a, EndRecord(a) + 8, 0xFFF0); Set16(a, EndRecord(a) + 10, 0xFFF0); }},
      {"entry count below the directory", "a read",
       [](std::string& a) { Set16(a, EndRecord(a) + 8, 1); Set16(a, EndRecord(a) + 10, 1); }},
      {"directory size past the file", "refused: Stream read error",
       [](std::string& a) { Set32(a, EndRecord(a) + 12, 0x7FFFFFF0); }},
      {"directory size zero", "refused: Stream read error",
       [](std::string& a) { Set32(a, EndRecord(a) + 12, 0); }},
      {"directory offset past the file", "a read, b read",
       [](std::string& a) { Set32(a, EndRecord(a) + 16, 0x7FFFFFF0); }},
      {"end comment length past the file", "rebuilt: a read, b read",
       [](std::string& a) { Set16(a, EndRecord(a) + 20, 0xFFFF); }},
      {"name length past the directory", "refused: Stream read error",
       [](std::string& a) { Set16(a, FirstCentral(a) + 28, 0xFFFF); }},
      {"extra length past the directory", "refused: Stream read error",
       [](std::string& a) { Set16(a, FirstCentral(a) + 30, 0xFFFF); }},
      {"entry comment length past the directory", "refused: Stream read error",
       [](std::string& a) { Set16(a, FirstCentral(a) + 32, 0xFFFF); }},
      {"compressed size of 4 GiB", "a read, b read",
       [](std::string& a) { Set32(a, FirstCentral(a) + 20, 0xFFFFFFF0); }},
      {"uncompressed size of 4 GiB", "a failed: kMemberFailed, b read",
       [](std::string& a) { Set32(a, FirstCentral(a) + 24, 0xFFFFFFF0); }},
      {"local header offset past the file", "a failed: kMemberFailed, b read",
       [](std::string& a) { Set32(a, FirstCentral(a) + 42, 0x7FFFFFF0); }},
      {"local header offset inside the directory", "a cancelled, b read",
       [](std::string& a) { Set32(a, FirstCentral(a) + 42, static_cast<std::uint32_t>(FirstCentral(a))); }},
      {"block size of 4 GiB", "a failed: kMemberFailed, b read",
       [](std::string& a) { Set32(a, kFirstMemberHeader, 0xFFFFFFFF); }},
      {"block size zero", "a failed: kMemberFailed, b read",
       [](std::string& a) { Set32(a, kFirstMemberHeader, 0); }},
      {"member data size of 4 GiB", "a read, b read",
       [](std::string& a) { Set32(a, kFirstMemberHeader + 4, 0xFFFFFFFF); }},
      {"block count of 4 G", "a failed: kMemberFailed, b read",
       [](std::string& a) { Set32(a, kFirstMemberHeader + 16, 0xFFFFFFFF); }},
      {"first block length of 4 GiB", "a failed: kMemberFailed, b read",
       [](std::string& a) { Set32(a, kFirstMemberHeader + 50, 0xFFFFFFFF); }},
  };
  for (const auto& row : rows) {
    std::string archive = BuildArchive({{"a", kContentA}, {"b", kContentB}});
    row.apply(archive);
    std::string outcome;
    try {
      outcome = ReadAll(archive, row.what);
    } catch (const std::exception& e) {
      ADD_FAILURE() << row.what << ": " << typeid(e).name() << " " << e.what();
    }
    EXPECT_EQ(outcome, row.outcome) << row.what;
  }
}

// Names and entry comments longer than 256 bytes (peers write them) are read and kept in full;
// the member after them still reads.
TEST(HostileArchive, OverlongNamesAndCommentsAreKeptWholeAndTheDirectoryStaysInStep) {
  const std::string longName(1000, 'n');
  std::string archive = BuildArchive({{longName, "first"}, {"b", "second"}});
  // Give the first directory entry a 700-byte comment: insert it after the name and fix up the
  // directory size and the entry's comment length.
  const std::size_t central = FirstCentral(archive);
  archive.insert(central + 46 + longName.size(), std::string(700, 'c'));
  Set16(archive, central + 32, 700);
  const std::size_t end = EndRecord(archive);
  Set32(archive, end + 12, static_cast<std::uint32_t>(end - central));

  TMemoryStream s(archive);
  TArchiver a;
  a.OpenArchive(s, false);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Item(0).Name, longName);
  EXPECT_EQ(a.Item(0).extras().Comment, std::string(700, 'c'));
  EXPECT_EQ(a.Item(1).Name, "b");
  std::string text;
  a.ExtractToString("b", text);
  EXPECT_EQ(text, "second");
  TMemoryStream first;
  a.ExtractItem(0, first);
  EXPECT_EQ(first.DataString(), "first");
}

}  // namespace
}  // namespace brenquil::test
