// Standard ZIP members written by the component, read back by it and by the ZIP readers of the
// system (Python's zipfile, unzip, 7z).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "archive/archiver.h"
#include "archive/internal/records.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/archive/zip_readers.h"

namespace brenquil::test {
namespace {

struct Row {
  const char* what;
  std::string name;  // as added: ANSI (code page 936)
  std::string bytes;
  unsigned mode;          // the compression mode at the add; 0 stores
  std::string expected;   // zip_readers.py's line: name in UTF-8, method, size, UTF-8 flag, local extra
};

void PrintTo(const Row& row, std::ostream* os) { *os << RowName(row.what); }

const std::string kText = Content(0) + std::string(5000, 'a') + "text that deflate shrinks\n";
const std::string kRandom = [] {
  std::string s(70000, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  return s;
}();

// "笔记" in code page 936 and in UTF-8.
const std::string kNotesAnsi = "\xB1\xCA\xBC\xC7";
const std::string kNotesUtf8 = "\xE7\xAC\x94\xE8\xAE\xB0";

const Row kRows[] = {
    {"stored first member", "mimetype", "application/epub+zip", 0, "M mimetype\t0\t20\t0\t0"},
    {"deflated", "a.txt", kText, 6, "M a.txt\t8\t" + std::to_string(kText.size()) + "\t0\t0"},
    {"deflate does not shrink it: stored", "random.bin", kRandom, 9, "M random.bin\t0\t70000\t0\t0"},
    {"empty file", "empty.txt", "", 6, "M empty.txt\t0\t0\t0\t0"},
    {"chinese name", kNotesAnsi + "/" + kNotesAnsi + ".txt", kText, 1,
     "M " + kNotesUtf8 + "/" + kNotesUtf8 + ".txt\t8\t" + std::to_string(kText.size()) + "\t1\t0"},
    {"folder", "docs/", "", 6, "M docs/\t0\t0\t0\t0"},
};

// Every row in one archive, added in order within one update.
class StandardMembers : public ::testing::Test {
 public:
  static void Add(TArchiver& a, const Row& row) {
    a.SetCompressionMode(row.mode);
    const bool folder = row.name.back() == '/';
    if (folder) {
      a.OnStoreFile = [](TBaseArchiver&, std::string& stored) { stored += '/'; };
      a.AddFromString(row.name, {}, kAttrFolder, 0);
      a.OnStoreFile = nullptr;
    } else {
      a.AddFromString(row.name, row.bytes, 0x20, 1700000000);
    }
  }
};

TEST_F(StandardMembers, ReadersReadEveryMemberAsWritten) {
  TempFolder dir;
  const std::string path = dir.path("out.zip");
  {
    TArchiver a;
    a.FileName = path;
    a.MemberFormat = mfStandard;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.BeginUpdate();
    for (const Row& row : kRows) Add(a, row);
    a.EndUpdate();
    a.Close();
  }
  const std::string bytes = ReadFile(path);
  // The first member as EPUB wants it: stored, no extra field, its name and content at fixed places.
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(bytes.substr(30, 8 + 20), "mimetypeapplication/epub+zip");
  std::string expected;
  for (const Row& row : kRows) expected += row.expected + "\n";
  EXPECT_EQ(ReadersSay(path), HaveTool("python3") ? expected : "SKIP");

  TArchiver b;
  b.FileName = path;
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_TRUE(b.IsZipFamily());
  ASSERT_EQ(b.Count(), static_cast<int>(std::size(kRows)));
  for (int i = 0; i < b.Count(); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.what);
    const TDirItem item = b.Item(i);
    EXPECT_TRUE(IsStandardEntry(item.method(), item.header.flags));
    EXPECT_EQ(item.hasUtf8Name(), row.what == std::string("chinese name"));
    if (row.name.back() == '/') {
      EXPECT_TRUE(item.isFolder());
      continue;
    }
    TMemoryStream out;
    b.ExtractItem(i, out);
    EXPECT_EQ(out.DataString(), row.bytes);
  }
}

// Each row alone: a created archive whose first commit holds a standard member is a ZIP file.
class StandardMemberAlone : public ::testing::TestWithParam<Row> {};

TEST_P(StandardMemberAlone, IsAZipFileOfItsOwn) {
  const Row& row = GetParam();
  TempFolder dir;
  const std::string path = dir.path("one.zip");
  {
    TArchiver a;
    a.FileName = path;
    a.MemberFormat = mfStandard;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    StandardMembers::Add(a, row);  // committed at once, outside an update
    a.Close();
  }
  EXPECT_EQ(ReadersSay(path), HaveTool("python3") ? row.expected + "\n" : "SKIP");
}

INSTANTIATE_TEST_SUITE_P(Rows, StandardMemberAlone, ::testing::ValuesIn(kRows));

// An add into a ZIP file of another program writes a member that program's peers read, and
// replaces a member flagged as UTF-8 under its own name.
TEST(StandardMemberAdd, IntoAPeersZipFile) {
  if (!HaveTool("python3")) GTEST_SKIP();
  TempFolder dir;
  const std::string path = dir.path("peer.zip");
  ASSERT_EQ(std::system(("python3 -c \"import zipfile\nwith zipfile.ZipFile('" + path +
                         "', 'w', zipfile.ZIP_DEFLATED) as z:\n  z.writestr('a.txt', 'peer a' * 100)\n"
                         "  z.writestr('\\u7b14\\u8bb0.txt', 'old')\n  z.writestr('z.txt', 'peer z')\"")
                            .c_str()),
            0);
  {
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    a.MemberFormat = mfStandard;
    a.BeginUpdate();
    a.AddFromString(kNotesAnsi + ".txt", "new " + kText, 0x20);
    a.AddFromString("b.txt", kText, 0x20);
    a.EndUpdate();
    a.Close();
  }
  const std::string size = std::to_string(kText.size());
  EXPECT_EQ(ReadersSay(path), "M a.txt\t8\t600\t0\t0\nM " + kNotesUtf8 + ".txt\t8\t" +
                                  std::to_string(kText.size() + 4) + "\t1\t0\nM z.txt\t8\t6\t0\t0\nM b.txt\t8\t" +
                                  size + "\t0\t0\n");
  TArchiver b;
  b.FileName = path;
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  std::string text;
  b.ExtractToString(kNotesUtf8 + ".txt", text);
  EXPECT_EQ(text, "new " + kText);
  b.ExtractToString("a.txt", text);
  EXPECT_EQ(text, [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "peer a";
    return s;
  }());
}

// A password is not a cipher for standard members: the add is refused, nothing changes, and an
// update the caller began goes on.
TEST(StandardMemberAdd, WithAPasswordIsRefused) {
  TMemoryStream stream;
  TArchiver a;
  a.OpenArchive(stream, true);
  a.MemberFormat = mfStandard;
  a.BeginUpdate();
  a.AddFromString("first.txt", "one", 0x20);
  a.Password = "pw";
  EXPECT_THROW(a.AddFromString("secret.txt", "two", 0x20), EStandardMemberEncrypted);
  EXPECT_EQ(a.UpdateCount(), 1);
  a.Password.clear();
  a.EndUpdate();
  ASSERT_EQ(a.Count(), 1);
  std::string text;
  a.ExtractToString("first.txt", text);
  EXPECT_EQ(text, "one");
}

// Beyond 65534 members the end record cannot count them: the Zip64 records do, and peers
// find every member.
TEST(StandardMemberAdd, MoreMembersThanTheEndRecordCounts) {
  TempFolder dir;
  const std::string path = dir.path("many.zip");
  constexpr int kMembers = 65540;
  {
    TArchiver a;
    a.FileName = path;
    a.MemberFormat = mfStandard;
    a.Options.FlushBuffers = false;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.BeginUpdate();
    for (int i = 0; i < kMembers; ++i) a.AddFromString("m" + std::to_string(i), std::to_string(i), 0x20);
    a.EndUpdate();
    a.Close();
  }
  const std::string said = ReadersSay(path);
  const std::size_t fault = said.find("FAIL");
  EXPECT_EQ(fault, std::string::npos) << said.substr(fault == std::string::npos ? 0 : fault, 500);
  if (HaveTool("python3")) {
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), kMembers);
    EXPECT_NE(said.find("M m65539\t0\t5\t0\t0\n"), std::string::npos);
  }
  TArchiver b;
  b.FileName = path;
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_EQ(b.Count(), kMembers);
  std::string text;
  b.ExtractToString("m65539", text);
  EXPECT_EQ(text, "65539");
}

// A renamed standard member, ours or one another program named in UTF-8, keeps a name that
// peers read: a name that is not ASCII in UTF-8 and flagged, an ASCII one without the flag.
TEST(StandardMemberRename, NamesStayReadable) {
  if (!HaveTool("python3")) GTEST_SKIP();
  const struct {
    const char* what;
    bool peer;             // Python's zipfile wrote the member, named 笔记.txt (flagged UTF-8)
    std::string newName;   // ANSI
    std::string said;
  } rows[] = {
      {"ours, to a chinese name", false, kNotesAnsi + ".txt", "M " + kNotesUtf8 + ".txt\t0\t3\t1\t0\n"},
      {"a peer's, to an ASCII name", true, "plain.txt", "M plain.txt\t0\t3\t0\t0\n"},
      {"a peer's, to another chinese name", true, kNotesAnsi + "2.txt", "M " + kNotesUtf8 + "2.txt\t0\t3\t1\t0\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder dir;
    const std::string path = dir.path("r.zip");
    if (row.peer) {
      ASSERT_EQ(std::system(("python3 -c \"import zipfile\nwith zipfile.ZipFile('" + path +
                             "', 'w') as z: z.writestr('\\u7b14\\u8bb0.txt', 'abc')\"").c_str()),
                0);
    } else {
      TArchiver a;
      a.FileName = path;
      a.MemberFormat = mfStandard;
      a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
      a.AddFromString("first.txt", "abc", 0x20);
      a.Close();
    }
    {
      TArchiver a;
      a.FileName = path;
      a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
      a.RenameItem(0, row.newName);
      a.Close();
    }
    EXPECT_EQ(ReadersSay(path), row.said);
    TArchiver b;
    b.FileName = path;
    b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    TMemoryStream out;
    b.ExtractItem(0, out);
    EXPECT_EQ(out.DataString(), "abc");
  }
}

// Members above the size deflated in one call are deflated in chunks; one that deflate does not
// shrink is then written again, stored.
TEST(StandardMemberLarge, StreamedDeflateOrStored) {
  const std::size_t size = (17u << 20) + 5;
  std::string text(size, '\0'), random(size, '\0');
  std::uint32_t x = 99;
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = "abc  de\nfgh"[i % 11 ^ (i >> 12) % 3];
    random[i] = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  }
  TempFolder dir;
  const std::string path = dir.path("large.zip");
  {
    TArchiver a;
    a.FileName = path;
    a.MemberFormat = mfStandard;
    a.Options.FlushBuffers = false;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.BeginUpdate();
    a.AddFromString("text", text, 0x20);
    a.AddFromString("random", random, 0x20);
    a.EndUpdate();
    a.Close();
  }
  const std::string n = std::to_string(size);
  EXPECT_EQ(ReadersSay(path), HaveTool("python3") ? "M text\t8\t" + n + "\t0\t0\nM random\t0\t" + n + "\t0\t0\n" : "SKIP");
  TArchiver b;
  b.FileName = path;
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  std::string got;
  b.ExtractToString("text", got);
  EXPECT_TRUE(got == text);
  b.ExtractToString("random", got);
  EXPECT_TRUE(got == random);
  EXPECT_LT(b.Item(0).compressedSize(), size / 4);
}

}  // namespace
}  // namespace brenquil::test
