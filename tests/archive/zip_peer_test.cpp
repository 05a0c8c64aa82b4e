// Standard ZIP archives made at test time by the zip command and by Python's zipfile.
#include <gtest/gtest.h>

#include <cstdlib>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/scripted_dialogs.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

struct Peer {
  const char* what;
  const char* tool;
  const char* command;  // run in the folder holding a.txt and b.bin; makes out.zip
  const char* password;
  bool rebuilt = false;  // the end record is unusable: the directory comes from local headers
};

// ctest names each row by what this prints.
void PrintTo(const Peer& peer, std::ostream* os) { *os << RowName(peer.what); }

class ZipPeer : public ::testing::TestWithParam<Peer> {};

std::string BinaryContent() {
  std::string s;
  for (unsigned i = 0; i < 300000; ++i) s += static_cast<char>((i * i + i / 7) & 0xFF);
  return s;
}

TEST_P(ZipPeer, EveryMemberExtracts) {
  const Peer& peer = GetParam();
  if (!HaveTool(peer.tool)) GTEST_SKIP() << peer.tool << " is not installed";
  TempFolder dir;
  const std::string text = "text content\nline two\n";
  WriteFile(dir.path("a.txt"), text);
  WriteFile(dir.path("b.bin"), BinaryContent());
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && (" + peer.command + ") >/dev/null 2>&1").c_str()), 0);

  TArchiver a;
  a.FileName = dir.path("out.zip");
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_TRUE(a.DirManager()->IsZipFamily());
  a.Password = peer.password;
  for (int i = 0; i < a.Count(); ++i) {
    const std::string name = a.Item(i).Name;
    const std::string expected = name == "b.bin" ? BinaryContent() : text;
    std::string got;
    a.ExtractToString(name, got);
    EXPECT_EQ(got, expected) << peer.what << ": " << name;
  }
  EXPECT_GE(a.Count(), 1);
  EXPECT_EQ(a.DirectoryRebuilt(), peer.rebuilt);
  if (peer.rebuilt) {
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.GetFileComment(), "");  // lost with the end record
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ZipPeer,
    ::testing::Values(Peer{"stored", "zip", "zip -q -0 out.zip a.txt b.bin", ""},
                      Peer{"deflated", "zip", "zip -q -9 out.zip a.txt b.bin", ""},
                      Peer{"traditional encryption", "zip", "zip -q -P s3cret out.zip a.txt b.bin", "s3cret"},
                      Peer{"data descriptors", "zip", "zip -q -fd out.zip a.txt b.bin", ""},
                      Peer{"encrypted with data descriptors", "zip", "zip -q -fd -P pw out.zip a.txt b.bin", "pw"},
                      Peer{"streamed from stdin", "zip", "zip -q - - < a.txt > out.zip", ""},
                      Peer{"python zipfile, forced Zip64", "python3",
                           "python3 -c \"import zipfile\nwith zipfile.ZipFile('out.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                           "  z.writestr('a.txt', open('a.txt','rb').read())\n"
                           "  with z.open('b.bin', 'w', force_zip64=True) as f: f.write(open('b.bin','rb').read())\"",
                           ""},
                      // ZIP readers find the end record before other bytes: the directory stays.
                      Peer{"bytes after the end record", "zip", "zip -q -9 out.zip a.txt b.bin && printf junk >> out.zip",
                           ""},
                      Peer{"data descriptors and bytes after the end record", "zip",
                           "zip -q -fd out.zip a.txt b.bin && printf junk >> out.zip", ""},
                      Peer{"encrypted, bytes after the end record", "zip",
                           "zip -q -P s3cret out.zip a.txt b.bin && printf junk >> out.zip", "s3cret"},
                      Peer{"end record cut", "zip", "zip -q -9 out.zip a.txt b.bin && truncate -s -4 out.zip", "",
                           true},
                      Peer{"data descriptors, end record cut", "zip",
                           "zip -q -fd out.zip a.txt b.bin && truncate -s -4 out.zip", "", true},
                      Peer{"comment length beyond the file", "python3",
                           "python3 -c \"import zipfile\nwith zipfile.ZipFile('out.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                           "  z.comment = b'a comment'\n  z.write('a.txt')\n  z.write('b.bin')\" && "
                           "python3 -c \"d = bytearray(open('out.zip','rb').read())\n"
                           "e = d.rfind(b'PK\\x05\\x06')\nd[e + 20] = 40\nopen('out.zip','wb').write(d)\"",
                           "", true}));

// ZipCrypto checks a password against one byte of a random header that zip writes, so one
// wrong password in 256 passes the check. Each row picks its wrong password from this
// archive's own header: one the check refuses (a prompt, Cancel skips the member) and one it
// lets through (no prompt; the member then fails its CRC test: native error 8, which tells a
// caller that the password was wrong or the member damaged).
TEST(ZipPeerPassword, WrongPasswordPromptsAndCancelSkips) {
  if (!HaveTool("zip")) GTEST_SKIP();
  const std::string secret = "secret text, long enough to be deflated: secret text, secret text, secret text";
  for (const char* level : {"-0", "-9"}) {
    SCOPED_TRACE(level);
    TempFolder dir;
    WriteFile(dir.path("a.txt"), secret);
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && zip -q " + level + " -P right out.zip a.txt").c_str()), 0);
    TArchiver a;
    a.FileName = dir.path("out.zip");
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    EXPECT_TRUE(a.IsFilePasswordValid("a.txt", "right"));
    std::string refused, passes;
    for (int i = 0; i < 20000 && (refused.empty() || passes.empty()); ++i) {
      const std::string candidate = "wrong" + std::to_string(i);
      std::string& slot = a.IsFilePasswordValid("a.txt", candidate) ? passes : refused;
      if (slot.empty()) slot = candidate;
    }
    ASSERT_FALSE(refused.empty());
    ASSERT_FALSE(passes.empty());

    ScriptedDialogs dialogs;
    a.Password = refused;
    dialogs.passwords = {std::nullopt};
    std::string got = "before";
    a.ExtractToString("a.txt", got);
    EXPECT_EQ(got, "");
    EXPECT_EQ(dialogs.captions, std::vector<std::string>{"Password for \"a.txt\""});
    dialogs.passwords = {std::string("right")};
    a.ExtractToString("a.txt", got);
    EXPECT_EQ(got, secret);

    a.Password = passes;
    try {
      a.ExtractToString("a.txt", got);
      ADD_FAILURE() << passes << " extracted";
    } catch (const EArcException& e) {
      EXPECT_EQ(e.NativeError(), 8);
      EXPECT_EQ(e.ErrorCode(), 4);
      EXPECT_STREQ(e.what(),
                   "Invalid size or check sum of file or unsupported compression format - Native error: 00008");
    }
    EXPECT_EQ(dialogs.captions.size(), 2u);  // no prompt for a password that passes the check
  }
}

// A ZIP file rebuilt from its local headers stays a ZIP file that peers read after an add.
TEST(ZipPeerRebuilt, AnAddWritesADirectoryPeersRead) {
  if (!HaveTool("zip") || !HaveTool("unzip")) GTEST_SKIP();
  TempFolder dir;
  WriteFile(dir.path("a.txt"), "from zip");
  WriteFile(dir.path("b.bin"), BinaryContent());
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && zip -q -fd out.zip a.txt b.bin && truncate -s -4 out.zip").c_str()),
            0);
  {
    TArchiver a;
    a.FileName = dir.path("out.zip");
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    ASSERT_TRUE(a.DirectoryRebuilt());
    a.AddFromString("ours.txt", "ours", 32);
  }
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && unzip -qq -d out out.zip a.txt b.bin").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.path("out/a.txt")), "from zip");
  EXPECT_EQ(ReadFile(dir.path("out/b.bin")), BinaryContent());
  TArchiver b;
  b.FileName = dir.path("out.zip");
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_FALSE(b.DirectoryRebuilt());
  EXPECT_TRUE(b.DirManager()->IsZipFamily());
  std::string text;
  b.ExtractToString("ours.txt", text);
  EXPECT_EQ(text, "ours");
}


// A directory read from a file is kept packed, its entries sharing the fields most of them
// have in common; every entry handed out must still be its own stored record. The entries
// alternate between sets of shared fields (times, a comment, an extra field, a folder), so
// an entry given another's fields shows.
TEST(ZipPeerDirectory, EveryEntryIsItsStoredRecord) {
  if (!HaveTool("python3")) GTEST_SKIP();
  TempFolder dir;
  const char* script =
      "import zipfile\n"
      "rows = [('a.txt', (2020,1,2,3,4,6), b'', b''), ('b.txt', (2021,5,6,7,8,10), b'note b', b''),\n"
      "        ('c.txt', (2020,1,2,3,4,6), b'', b'\\xfe\\xca\\x03\\x00xyz'), ('d/', (2020,1,2,3,4,6), b'', b''),\n"
      "        ('e.txt', (2021,5,6,7,8,10), b'note e', b''), ('f.txt', (2020,1,2,3,4,6), b'', b''),\n"
      "        ('g.txt', (2020,1,2,3,4,6), b'', b'')]\n"
      "with zipfile.ZipFile('out.zip', 'w') as z:\n"
      "    for i, (name, when, comment, extra) in enumerate(rows):\n"
      "        info = zipfile.ZipInfo(name, when)\n"
      "        info.comment, info.extra = comment, extra\n"
      "        info.compress_type = zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED\n"
      "        z.writestr(info, name * (i + 1))\n";
  WriteFile(dir.path("make.py"), script);
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && python3 make.py").c_str()), 0);
  const std::string bytes = ReadFile(dir.path("out.zip"));

  TArchiver a;
  a.FileName = dir.path("out.zip");
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  ASSERT_EQ(a.Count(), 7);
  const char* const names[] = {"a.txt", "b.txt", "c.txt", "d/", "e.txt", "f.txt", "g.txt"};
  std::size_t at = bytes.rfind("PK\x01\x02", bytes.find("PK\x05\x06"));
  for (int i = 6; i > 0; --i) at = bytes.rfind("PK\x01\x02", at - 1);  // back to the first record
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(names[i]);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    const TArcZipCentralDir stored = ParseCentralDir(p);
    const TDirItem item = a.Item(i);
    const TArcZipCentralDir& h = item.header;
    EXPECT_EQ(std::tie(h.signature, h.versionMadeBy, h.versionNeeded, h.flags, h.method, h.time, h.date),
              std::tie(stored.signature, stored.versionMadeBy, stored.versionNeeded, stored.flags, stored.method,
                       stored.time, stored.date));
    EXPECT_EQ(std::tie(h.crc32, h.compressedSize, h.uncompressedSize, h.nameLength, h.extraLength, h.commentLength),
              std::tie(stored.crc32, stored.compressedSize, stored.uncompressedSize, stored.nameLength,
                       stored.extraLength, stored.commentLength));
    EXPECT_EQ(std::tie(h.diskNumberStart, h.internalAttributes, h.externalAttributes, h.localHeaderOffset),
              std::tie(stored.diskNumberStart, stored.internalAttributes, stored.externalAttributes,
                       stored.localHeaderOffset));
    std::string expectedName = names[i];
    if (expectedName.back() == '/') expectedName.pop_back();
    EXPECT_EQ(item.Name.substr(0, expectedName.size()), expectedName);
    const std::size_t tail = at + TArcZipCentralDir::kSize;
    EXPECT_EQ(item.extras().Comment, bytes.substr(tail + stored.nameLength + stored.extraLength, stored.commentLength));
    std::string extras;
    for (const TArcExtraFieldDataBlock& b : item.extras().ExtraBlocks) extras += std::to_string(b.id) + ":" + b.data + ";";
    EXPECT_EQ(extras.empty(), stored.extraLength == 0) << extras;
    if (i == 2) {
      EXPECT_EQ(extras, "51966:xyz;");
    }
    if (names[i][1] != '/') {
      std::string content;
      a.ExtractToString(names[i], content);
      std::string expected;
      for (int k = 0; k <= i; ++k) expected += names[i];
      EXPECT_EQ(content, expected);
    }
    at = tail + stored.nameLength + stored.extraLength + stored.commentLength;
  }
}

}  // namespace
}  // namespace brenquil::test
