// Writing: adds, commits, restores and the bytes they lay down.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/block_codec.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/member_data_header.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/failing_stream.h"
#include "tests/archive/scripted_dialogs.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

// Reads four bytes at the given offset as a little-endian value. There is no bounds check, so the
// caller must ensure that at + 4 <= s.size(). The top byte is widened to 32 bits before the shift,
// because p[3] << 24 done in int would overflow for bytes of 0x80 and above.
std::uint32_t U32(const std::string& s, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Reads the two-byte little-endian value at the given offset. As in U32, there is no bounds check,
// so the caller must ensure that at + 2 <= s.size().
std::uint16_t U16(const std::string& s, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + at);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Returns the extracted text by value, so a member's content can sit directly inside an EXPECT_EQ.
std::string Extract(TArchiver& a, const std::string& name) {
  std::string text;
  a.ExtractToString(name, text);
  return text;
}

// This is the 22-byte zip end record of an empty archive, with zero entries, no directory and no
// comment. The 18 zero bytes are added separately because a string literal would stop at the first
// NUL.
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
// This is the same 22-byte end record as kEmptyZip but with a different four-byte signature, and
// it is what a newly created native archive consists of.
const std::string kEmptyNative = std::string("\x41\x41\x05\x06", 4) + std::string(18, '\0');

// --- the round-trip matrix ---

struct Combo {
  // This is the compression mode, 0 to 9. Mode 0 writes stored blocks, and the test expects method
  // 255 for it.
  int mode;
  TArcCompressionAlgorithm algorithm;
  // When crypto is 0 or more, it is cast to TArcCryptoAlgorithm, and AllCombos covers the values 0
  // to 7.
  int crypto;  // -1: no password
  // This chooses which empty archive the stream starts as. The archive is expected to keep that
  // family through the update.
  bool zipFamily;
};

// ctest names each row by what this prints.
void PrintTo(const Combo& c, std::ostream* os) {
  *os << "mode" << c.mode << (c.algorithm == caZLIB ? "_zlib" : "_bzip2")
      << (c.crypto < 0 ? std::string("_plain") : "_crypto" + std::to_string(c.crypto))
      << (c.zipFamily ? "_zip" : "_native");
}

// Each row of AllCombos runs EverySizeReadsBack once, with GetParam() returning that row.
class RoundTrip : public ::testing::TestWithParam<Combo> {};

TEST_P(RoundTrip, EverySizeReadsBack) {
  const Combo c = GetParam();
  // The four sizes are empty, one byte, exactly one block, and one byte past a block. The last one
  // forces a second block, so the code that splits content at block boundaries gets exercised.
  const std::uint32_t block = BlockSizeForMode(c.mode);
  const std::size_t sizes[] = {0, 1, block, block + 1};
  // The stream starts as an empty archive, so the family comes from the existing end record rather
  // than from a create.
  TMemoryStream s(c.zipFamily ? kEmptyZip : kEmptyNative);
  {
    // The writer lives in an inner scope, so it is destroyed before b opens the same stream.
    TArchiver a;
    a.OpenArchive(s, false);
    a.SetCompressionAlgorithm(c.algorithm);
    a.SetCompressionMode(static_cast<unsigned>(c.mode));
    if (c.crypto >= 0) {
      a.Password = "pass word";
      a.SetCryptoAlgorithm(static_cast<TArcCryptoAlgorithm>(c.crypto));
    }
    // All four adds are made inside one update and are committed together at EndUpdate.
    a.BeginUpdate();
    for (std::size_t n : sizes) a.AddFromString("m" + std::to_string(n), Content(n, c.mode), 32);
    a.EndUpdate();
  }
  TArchiver b;
  b.OpenArchive(s, false);
  EXPECT_EQ(b.DirManager()->IsZipFamily(), c.zipFamily);
  // The password must be set before extraction. For plain rows it is the empty string.
  b.Password = c.crypto >= 0 ? "pass word" : "";
  // Items are expected to come back in the order they were added, which is why sizes[i] can be
  // paired with Item(i).
  ASSERT_EQ(b.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TDirItem& item = b.Item(i);
    EXPECT_EQ(Extract(b, item.Name), Content(sizes[i], c.mode)) << item.Name;
    // The method follows the mode first and the algorithm second. Mode 0 gives 255 whatever the
    // algorithm, zlib gives 254, and bzip2 gives 253.
    EXPECT_EQ(item.header.method, c.mode == 0 ? 255 : (c.algorithm == caZLIB ? 254 : 253));
    EXPECT_EQ(item.isEncrypted(), c.crypto >= 0);
    EXPECT_EQ(item.header.versionNeeded, c.zipFamily ? 20 : 0x4114);
  }
  const std::string& bytes = s.DataString();
  // The first member's local header starts at offset 0. A zip-family archive must carry the
  // standard zip local header signature there, and a native archive must carry its own.
  EXPECT_EQ(U32(bytes, 0), c.zipFamily ? 0x04034B50u : 0x05045C61u);
}

std::vector<Combo> AllCombos() {
  std::vector<Combo> out;
  // There are 4 modes × 2 algorithms × 9 crypto values × 2 families, which is 144. Skipping the 18
  // rows of stored bzip2 leaves 126 rows.
  for (int mode : {0, 1, 6, 9})
    for (auto algorithm : {caZLIB, caBZIP})
      for (int crypto = -1; crypto < 8; ++crypto)
        for (bool zip : {false, true}) {
          if (mode == 0 && algorithm == caBZIP) continue;  // stored blocks: the algorithm plays no part
          out.push_back({mode, algorithm, crypto, zip});
        }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Matrix, RoundTrip, ::testing::ValuesIn(AllCombos()));

// --- edge cases ---

TEST(ArchiveWrite, NewArchiveWithACommentOnlyIsTheEndRecordAndTheComment) {
  TempFolder dir;
  TArchiver a;
  // FileName must be set before OpenArchive with a file mode, because that overload takes only the
  // mode.
  a.FileName = dir.path("scheme.fce");
  a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
  a.SetFileComment("caption");
  a.CloseArchive();
  std::string expected = kEmptyNative;
  // Offset 20 of the end record is the 16-bit comment length. Its low byte becomes 7, the length
  // of "caption", and the comment bytes follow the record.
  expected[20] = 7;
  EXPECT_EQ(ReadFile(dir.path("scheme.fce")), expected + "caption");

  TArchiver b;
  b.FileName = dir.path("empty.fce");
  b.OpenArchive(static_cast<std::uint16_t>(fmCreate));
  b.CloseArchive();
  EXPECT_EQ(ReadFile(dir.path("empty.fce")), kEmptyNative);
}

TEST(ArchiveWrite, CreateOnAStreamWithDataLeavesTheEmptyArchive) {
  // A create on a stream that already holds data must drop the old bytes, not write after them.
  TMemoryStream s("old bytes that go away");
  TArchiver a;
  a.OpenArchive(s, true);
  EXPECT_EQ(s.DataString(), kEmptyNative);
}

// This test shows that a member with no content still gets a 50-byte data header and no blocks.
TEST(ArchiveWrite, EmptyContentIsTheFiftyByteHeaderAlone) {
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  a.AddFromString("e", "", 32);
  const TDirItem& item = a.Item(0);
  EXPECT_EQ(item.header.compressedSize, 50u);
  EXPECT_EQ(item.header.uncompressedSize, 0u);
  const std::string& bytes = s.DataString();
  // The first member's local header starts at 0. It is 30 fixed bytes plus the one-byte name "e",
  // so the member data header begins at 31.
  const std::size_t data = 30 + 1;
  EXPECT_EQ(U32(bytes, data + 4), 50u);  // StoredSize
  EXPECT_EQ(U32(bytes, data + 8), 0u);   // PlainSize
  EXPECT_EQ(U32(bytes, data + 12), 0u);  // ContentCrc
  EXPECT_EQ(U32(bytes, data + 16), 0u);  // BlockCount
  EXPECT_EQ(U16(bytes, data + 22), 0xFFFF);
  EXPECT_EQ(Extract(a, "e"), "");
}

TEST(ArchiveWrite, ThreeAddsLayOneRecordEachWhereTheDirectoryBegan) {
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  std::vector<std::uint32_t> dirStarts;
  for (const char* name : {"one", "two", "three"}) {
    // This records where the directory starts before each add. Each new member's local record is
    // expected to be written there, and the directory is rewritten after it.
    dirStarts.push_back(static_cast<std::uint32_t>(CentralDirOffset(s.DataString())));
    a.AddFromString(name, std::string(name) + " content", 32);
  }
  ASSERT_EQ(a.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Item(i).header.localHeaderOffset, dirStarts[static_cast<std::size_t>(i)]);
  const std::string& bytes = s.DataString();
  std::size_t centrals = 0;
  // This counts every occurrence of the central record signature, searching from one byte past
  // each hit. Exactly three hits means each earlier directory was overwritten rather than left
  // behind as stale bytes.
  for (std::size_t at = bytes.find("\x61\x5C\x02\x03"); at != std::string::npos; at = bytes.find("\x61\x5C\x02\x03", at + 1))
    ++centrals;
  EXPECT_EQ(centrals, 3u);
  EXPECT_EQ(Extract(a, "two"), "two content");
}

TEST(ArchiveWrite, ReplacingKeepsThePositionAndRemovesTheTemporaryFile) {
  TempFolder dir;
  TempFolder temp;
  TArchiver a;
  // TempDir is where a commit that has to rewrite the archive puts its temporary copy.
  a.FileName = dir.path("a.bbg");
  a.TempDir = temp.path();
  a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
  a.AddFromString("first", "1", 32);
  a.AddFromString("second", Content(70000), 32);
  a.AddFromString("third", "3", 32);
  // With omNever, adding "SECOND" is skipped, and the old content survives. That shows the name
  // "SECOND" is matched to the existing "second" although the case differs.
  a.Options.OverwriteMode = omNever;
  a.AddFromString("SECOND", "ignored", 32);
  EXPECT_EQ(Extract(a, "second"), Content(70000));
  a.Options.OverwriteMode = omAlways;
  std::vector<std::string> seenDuringCommit;
  // The callback lists TempDir while the commit is running. The listing shows that the replacement
  // goes through a temporary file, and the next check pins its name prefix.
  a.OnFileProgress = [&](TBaseArchiver&, double, bool&) {
    for (const auto& e : std::filesystem::directory_iterator(temp.path()))
      seenDuringCommit.push_back(e.path().filename().string());
  };
  a.AddFromString("second", "replaced", 32);
  a.CloseArchive();
  ASSERT_FALSE(seenDuringCommit.empty());
  EXPECT_EQ(seenDuringCommit[0].substr(0, 2), "FC");
  // This checks that the temporary file is gone once CloseArchive returns.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  TArchiver b;
  b.FileName = dir.path("a.bbg");
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  // The replaced member keeps index 1 instead of moving to the end, and the member after it still
  // reads back correctly.
  ASSERT_EQ(b.Count(), 3);
  EXPECT_EQ(b.Item(1).Name, "second");
  EXPECT_EQ(Extract(b, "second"), "replaced");
  EXPECT_EQ(Extract(b, "third"), "3");
}

// Unchanged members are copied from their own old records during a commit, never from a
// record found by name: names may differ only in case, or repeat, as zip and Python write.
TEST(ArchiveWrite, EveryUnchangedMemberKeepsItsOwnBytesThroughACommit) {
  const std::vector<std::pair<std::string, std::string>> members = {
      {"notes.txt", "notes"},
      {"readme", "the lower-case readme"},
      {"README", "THE UPPER-CASE README, LONGER"},
      {"readme", "an exact duplicate of the first name readme"},
  };
  // Python's zipfile warns when a name is written twice. The warning is silenced so the duplicate
  // "readme" is written without noise.
  std::string python = "import zipfile, warnings\nwarnings.simplefilter('ignore')\n"
                       "with zipfile.ZipFile('out.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n";
  std::vector<MemberSpec> native;
  for (const auto& [name, content] : members) {
    python += "  z.writestr('" + name + "', '" + content + "')\n";
    native.push_back({name, content});
  }
  for (const bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "made by Python" : "native");
    // Without python3 only the native row runs, and the zip row is skipped silently.
    if (zip && !HaveTool("python3")) continue;
    TempFolder dir;
    const std::string path = dir.path("out.zip");
    if (zip) {
      WriteFile(dir.path("make.py"), python);
      // The script writes the relative path 'out.zip', so it runs from inside the test folder.
      ASSERT_EQ(std::system(("cd '" + dir.path() + "' && python3 make.py").c_str()), 0);
    } else {
      WriteFile(path, BuildArchive(native));
    }
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    a.AddFromString("added.txt", "added", 32);
    // Replacing the first member forces every later record to be copied to a new offset. The
    // duplicate and case-variant names then have to be carried over by position.
    a.AddFromString("notes.txt", "notes, replaced", 32);  // every member behind it moves
    a.CloseArchive();
    TArchiver b;
    b.FileName = path;
    b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    ASSERT_EQ(b.Count(), 5);
    const std::string expected[] = {"notes, replaced", members[1].second, members[2].second, members[3].second,
                                    "added"};
    for (int i = 0; i < 5; ++i) {
      TMemoryStream out;
      // The check extracts by index rather than by name. With "readme" appearing twice and
      // "README" once, extracting by name could not tell the members apart.
      b.ExtractItem(i, out);
      EXPECT_EQ(out.DataString(), expected[i]) << b.Item(i).Name;
    }
  }
}

// A commit that fails before it writes anything (here: no temporary file can be made) leaves
// the directory in memory as it was, so the next directory write (a comment, an add) stores
// no half-made entry.
TEST(ArchiveWrite, ACommitThatFailsBeforeItsFirstWriteLeavesTheDirectoryAsItWas) {
  const struct {
    const char* what;
    // The name is joined to the test folder and set as TempDir after the archive is opened. In
    // every row, the temporary file cannot be created there.
    const char* tempDir;  // below the test's folder
  } rows[] = {
      {"the temporary folder is a file", "file"},
      {"the temporary folder does not exist", "missing/folder"},
      {"the temporary folder is not writable", "locked"},  // not for root, who writes anyway
  };
  for (const auto& row : rows) {
    // Root ignores the missing write permission, so the add would succeed, and the locked row is
    // skipped.
    if (std::string(row.tempDir) == "locked" && ::geteuid() == 0) continue;
    TempFolder dir;
    const std::string path = dir.path("a.bbg");
    WriteFile(path, BuildArchive({{"a", "alpha"}, {"b", Content(3000)}}, {false, "comment"}));
    WriteFile(dir.path("file"), "not a folder");
    namespace fs = std::filesystem;
    fs::create_directory(dir.path("locked"));
    // The folder is left with read and search permission but no write permission, so no file can
    // be created in it.
    fs::permissions(dir.path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string before = ReadFile(path);
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    a.TempDir = dir.path(row.tempDir);
    // Replacing "a" needs a temporary copy. The failure must surface as EStreamError and leave the
    // file byte for byte as it was.
    EXPECT_THROW(a.AddFromString("a", "replaced", 32), EStreamError) << row.what;
    EXPECT_EQ(ReadFile(path), before) << row.what;
    a.SetFileComment("after");
    a.AddFromString("c", "sea", 32);  // appended: no temporary file needed
    a.CloseArchive();
    TArchiver b;
    b.FileName = path;
    b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    // Three members and the new comment show that the later directory writes carry no trace of the
    // failed replacement.
    ASSERT_EQ(b.Count(), 3) << row.what;
    EXPECT_EQ(Extract(b, "a"), "alpha") << row.what;
    EXPECT_EQ(Extract(b, "b"), Content(3000)) << row.what;
    EXPECT_EQ(Extract(b, "c"), "sea") << row.what;
    EXPECT_EQ(b.GetFileComment(), "after") << row.what;
  }
}

// A folder on disk of the same name does not make content from memory a folder.
TEST(ArchiveWrite, ContentFromMemoryIsNeverAFolder) {
  TempFolder dir;
  // These folders exist under BaseDir with the same names as the members added from memory below.
  for (const char* folder : {"string", "stream", "buffer"}) std::filesystem::create_directory(dir.path(folder));
  TMemoryStream s;
  TArchiver a;
  a.BaseDir = dir.path();
  a.OpenArchive(s, true);
  a.AddFromString("string", "from a string", 32);
  TMemoryStream source("from a stream");
  a.AddFromStream("stream", source, 0, 0, 32);
  // 13 is the length of "from a buffer" without its terminating NUL.
  a.AddFromBuffer("buffer", "from a buffer", 13, 32);
  TArchiver b;
  b.OpenArchive(s, false);
  ASSERT_EQ(b.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(b.Item(i).isFolder()) << b.Item(i).Name;
  EXPECT_EQ(Extract(b, "string"), "from a string");
  EXPECT_EQ(Extract(b, "stream"), "from a stream");
  EXPECT_EQ(Extract(b, "buffer"), "from a buffer");
}

TEST(ArchiveWrite, AnArchiveBehindAStubWithAFolderEntryCanBeUpdated) {
  MemberSpec folder("dir/", "");
  // This is the directory attribute bit. BuildArchive writes the entry as a folder.
  folder.attributes = 0x10;
  const std::string stub(1000, 'x');
  TMemoryStream s(stub + BuildArchive({{"a.txt", "alpha"}, folder, {"dir/b.txt", "bee"}}));
  {
    TArchiver a;
    a.OpenArchive(s, false);
    a.AddFromString("a.txt", "replaced", 32);  // the folder's record and b.txt move
    a.AddFromString("c.txt", "sea", 32);
  }
  // The 1000 bytes in front of the archive must survive the rewrite unchanged.
  EXPECT_EQ(s.DataString().substr(0, 1000), stub);
  TArchiver b;
  b.OpenArchive(s, false);
  ASSERT_EQ(b.Count(), 4);
  EXPECT_EQ(b.Item(1).Name, "dir/");
  // The folder's record moved in the rewrite. Its new localOffset must still point at a local
  // header signature, so that offset is an absolute position in the stream that includes the stub.
  EXPECT_EQ(U32(s.DataString(), b.Item(1).localOffset()), 0x05045C61u);
  EXPECT_EQ(Extract(b, "a.txt"), "replaced");
  EXPECT_EQ(Extract(b, "dir/b.txt"), "bee");
  EXPECT_EQ(Extract(b, "c.txt"), "sea");
}

// A directory keeps 256 bytes of a name: a longer one is refused when it is added, and the
// refusal leaves the archive and an update the caller began as they were.
TEST(ArchiveWrite, NamesLongerThan256BytesAreRefused) {
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  // Exactly 256 bytes is the longest name accepted.
  const std::string longest(256, 'n');
  a.AddFromString(longest, "256 bytes of name", 32);
  const std::string before = s.DataString();
  try {
    a.AddFromString(longest + "x", "refused", 32);
    FAIL();
  } catch (const ENameTooLong& e) {
    EXPECT_EQ(std::string(e.what()),
              "The member name \"" + longest + "x\" is 257 bytes long; a member name may have at most 256 bytes");
  }
  // The refused add wrote nothing, so the stream is identical.
  EXPECT_EQ(s.DataString(), before);
  a.BeginUpdate();
  a.AddFromString("in the update", "kept", 32);
  EXPECT_THROW(a.AddFromBuffer(std::string(300, 'b'), "x", 1, 32), ENameTooLong);
  // Only the accepted add is pending. The refused one was not queued and did not cancel the
  // update.
  EXPECT_EQ(a.UpdateCount(), 1);
  a.EndUpdate();
  TArchiver b;
  b.OpenArchive(s, false);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(Extract(b, longest), "256 bytes of name");
  EXPECT_EQ(Extract(b, "in the update"), "kept");
}

TEST(ArchiveWrite, PasswordIsCapturedAtAddTime) {
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  a.BeginUpdate();
  a.AddFromString("open.txt", "o", 32);
  // The password changes between two adds in the same update. Each member is expected to use the
  // password that was current when it was added.
  a.Password = "later";
  a.AddFromString("locked.txt", "l", 32);
  a.EndUpdate();
  EXPECT_FALSE(a.Item(0).isEncrypted());
  EXPECT_TRUE(a.Item(1).isEncrypted());
  // The encrypted member's name does not appear in the raw bytes, but b below lists it before any
  // password is set.
  EXPECT_EQ(s.DataString().find("locked.txt"), std::string::npos);  // enciphered name, both records
  EXPECT_NE(s.DataString().find("open.txt"), std::string::npos);
  TArchiver b;
  b.OpenArchive(s, false);
  EXPECT_EQ(b.Item(1).Name, "locked.txt");
  b.Password = "later";
  EXPECT_EQ(Extract(b, "locked.txt"), "l");
}

TEST(ArchiveWrite, AddFromStreamCountZeroStoresTheWholeStreamAndKeepsItsPosition) {
  TMemoryStream source("0123456789");
  // The source's position is deliberately not 0. That shows a count of 0 still stores from offset
  // 0 and that the position is put back afterwards.
  source.SetPosition(4);
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  a.AddFromStream("whole", source, 0, 0, 32);
  EXPECT_EQ(source.Position(), 4);
  // Offset 2 with count 3 stores "234". The last argument, which is 32 elsewhere, comes back as
  // the member's external attributes.
  a.AddFromStream("part", source, 2, 3, 2);
  EXPECT_EQ(source.Position(), 4);
  EXPECT_EQ(Extract(a, "whole"), "0123456789");
  EXPECT_EQ(Extract(a, "part"), "234");
  EXPECT_EQ(a.Item(1).header.externalAttributes, 2u);
  const char bytes[] = "buffer";
  a.AddFromBuffer("buf", bytes, 6, 32);
  EXPECT_EQ(Extract(a, "buf"), "buffer");
}

TEST(ArchiveWrite, CompressionSettings) {
  TArchiver a;
  // A new archiver starts at mode 1 with method 254.
  EXPECT_EQ(a.CompressionMode(), 1);
  EXPECT_EQ(a.CompMethod(), 254);
  try {
    a.SetCompressionMode(10);
    FAIL();
  } catch (const EArcException& e) {
    // The refused mode raises EArcException with this exact text and leaves the mode at 1.
    EXPECT_STREQ(e.what(), "Invalid compression mode. Mode must be in [0-9] range - Native error: 00005");
  }
  EXPECT_EQ(a.CompressionMode(), 1);
  EXPECT_EQ(a.CompressionLevel(), clFastest);
  // Setting the level changes the mode: clNormal gives 6, and mode 8 later reads back as clMax.
  a.SetCompressionLevel(clNormal);
  EXPECT_EQ(a.CompressionMode(), 6);
  a.SetCompressionAlgorithm(caBZIP);
  EXPECT_EQ(a.CompMethod(), 254);  // the algorithm alone does not recompute it
  a.SetCompressionMode(8);
  EXPECT_EQ(a.CompressionLevel(), clMax);
  EXPECT_EQ(a.CompMethod(), 253);
  a.SetCompressionMode(0);
  // Mode 0 gives 255 even though the algorithm is bzip2.
  EXPECT_EQ(a.CompMethod(), 255);
}

TEST(ArchiveWrite, PpmIsRefusedForWritingAndTheArchiveIsUnchanged) {
  TMemoryStream s;
  TArchiver a;
  a.OpenArchive(s, true);
  a.AddFromString("keep", "k", 32);
  const std::string before = s.DataString();
  // Neither selecting caPPM nor setting the mode throws; the refusal comes only at the add.
  a.SetCompressionAlgorithm(caPPM);
  a.SetCompressionMode(1);
  EXPECT_THROW(a.AddFromString("ppm", "content", 32), EUnsupportedAlgorithm);
  EXPECT_EQ(s.DataString(), before);
  EXPECT_EQ(a.Count(), 1);
}

TEST(ArchiveWrite, ReadOnlyOpenAndMissingFiles) {
  TempFolder dir;
  WriteFile(dir.path("r.bbg"), BuildArchive({{"a", "b"}}));
  const std::string before = ReadFile(dir.path("r.bbg"));
  TArchiver a;
  a.FileName = dir.path("r.bbg");
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  try {
    a.AddFromString("x", "y", 32);
    FAIL();
  } catch (const EArcException& e) {
    // A write to a read-only archive reports these native and error codes.
    EXPECT_EQ(e.NativeError(), 32);
    EXPECT_EQ(e.ErrorCode(), 16);
  }
  // The comment write fails as a stream error instead, because the file is not open for writing.
  EXPECT_THROW(a.SetFileComment("c"), EStreamError);
  a.CloseArchive();
  EXPECT_EQ(ReadFile(dir.path("r.bbg")), before);
  a.FileName = dir.path("missing.bbg");
  try {
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    FAIL();
  } catch (const EArcException& e) {
    // The message names the full path, and its native error is 00012.
    EXPECT_EQ(std::string(e.what()), "File \"" + dir.path("missing.bbg") + "\" not found - Native error: 00012");
  }
  // A path that ends in a slash names a folder, so a create there must fail.
  a.FileName = dir.path() + "/";
  EXPECT_THROW(a.OpenArchive(static_cast<std::uint16_t>(fmCreate)), EArcException);
}

TEST(ArchiveWrite, StoredNamesFollowBaseDir) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path("Sub"));
  TArchiver a;
  a.BaseDir = dir.path();
  EXPECT_EQ(a.StoredNameOf("[st].txt"), "[st].txt");
  // Backslashes become forward slashes. A name without a directory, such as the bracketed one, is
  // stored as given.
  EXPECT_EQ(a.StoredNameOf("Sub\\a.png"), "Sub/a.png");
  // 淺 is 9C 5C in code page 936: its trail byte is no separator.
  EXPECT_EQ(a.StoredNameOf("\x9C\x5C.txt"), "\x9C\x5C.txt");
  EXPECT_EQ(a.StoredNameOf("Sub\\\x9C\x5C\\a.png"), "Sub/\x9C\x5C/a.png");
  // "Sub" exists as a folder under BaseDir, so its stored name gets a trailing slash.
  EXPECT_EQ(a.StoredNameOf("Sub"), "Sub/");
  // An absolute path under BaseDir is stored relative to BaseDir.
  EXPECT_EQ(a.StoredNameOf(dir.path("Sub/b.png")), "Sub/b.png");
  a.Options.StorePath = spNoPath;
  // With spNoPath only the last part of the name is kept.
  EXPECT_EQ(a.StoredNameOf("Sub/c.png"), "c.png");
}

TEST(ArchiveWrite, MoreThan65534MembersWriteZip64Records) {
  std::vector<MemberSpec> members;
  // 65535 members plus the one added below make 65536, which is more than the 16-bit entry count
  // can hold.
  for (int i = 0; i < 65535; ++i) members.push_back({"n" + std::to_string(i), ""});
  TMemoryStream s(BuildArchive(members));
  {
    TArchiver a;
    a.OpenArchive(s, false);
    a.AddFromString("last", "the 65536th", 32);
  }
  const std::string& bytes = s.DataString();
  // The archive has no comment, so the classic end record is the last 22 bytes.
  const std::size_t end = bytes.size() - 22;
  // Offset 10 of the end record is the total entry count. 0xFFFF there tells readers to look in
  // the Zip64 record.
  EXPECT_EQ(U16(bytes, end + 10), 0xFFFF);
  // The Zip64 locator is 20 bytes long and sits right before the end record.
  EXPECT_EQ(U32(bytes, end - 20), 0x07064B50u);
  // The Zip64 end record is 56 bytes long and sits right before the locator, so it starts 76 bytes
  // before the end record.
  EXPECT_EQ(U32(bytes, end - 76), 0x06064B50u);
  EXPECT_EQ(U32(bytes, end - 76 + 32), 65536u);  // entries in total
  // The archive starts at stream offset 0, so the offset the locator stores equals the record's
  // position in the stream.
  EXPECT_EQ(U32(bytes, end - 20 + 8), end - 76);  // the locator names the record
  TArchiver b;
  b.OpenArchive(s, false);
  EXPECT_EQ(b.Count(), 65536);
  EXPECT_EQ(Extract(b, "last"), "the 65536th");
}

TEST(ArchiveWrite, EveryFailedWriteOfAnAddRestoresTheArchive) {
  const std::string before = BuildArchive({{"a", Content(3000)}, {"b", "bee"}}, {false, "comment"});
  const struct {
    const char* what;
    void (*update)(TArchiver&);
  } rows[] = {
      {"a new member", [](TArchiver& a) { a.AddFromString("new", Content(600000), 32); }},
      // through the temporary file
      {"a replaced member", [](TArchiver& a) { a.AddFromString("a", Content(600000), 32); }},
      {"a batch: a new member, a replaced one and the comment",
       [](TArchiver& a) {
         a.BeginUpdate();
         a.AddFromString("new", Content(600000), 32);
         a.AddFromString("b", "replaced", 32);
         a.SetFileComment("another comment");
         a.EndUpdate();
       }},
  };
  for (const auto& row : rows) {
    // Write n fails, for n = 1, 2, 3 and so on. The loop ends at the first n where the update
    // finishes without hitting the injected failure.
    for (int n = 1;; ++n) {
      FailingStream s(before);
      bool failed = false;
      {
        TArchiver a;
        a.OpenArchive(s, false);
        // failAt and the write counter are set only after OpenArchive, so opening is never the
        // step that fails.
        s.failAt = n;
        s.writes = 0;
        try {
          row.update(a);
        } catch (const std::exception&) {
          failed = true;
        }
      }  // closing after the failure must not write a half update either
      if (!failed) {
        // If the very first run succeeds, no failure was injected and the row tested nothing.
        EXPECT_GT(n, 1);
        break;
      }
      // Every failure, at every write, must leave the bytes exactly as they were before the
      // update.
      EXPECT_EQ(s.DataString(), before) << row.what << ", write " << n;
      TArchiver b;
      b.OpenArchive(s, false);
      EXPECT_EQ(b.Count(), 2);
      EXPECT_EQ(Extract(b, "b"), "bee");
      EXPECT_EQ(b.GetFileComment(), "comment");
      // This caps the loop in case every write keeps failing and the update never succeeds.
      ASSERT_LT(n, 100);
    }
  }
}

// A source that ends early the first time it is read (native 34, a member failure).
class ShortOnceSource : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // The first call returns 0 without moving the position. The add sees the stream end early, and a
  // later read returns the whole content.
  std::size_t Read(void* buffer, std::size_t count) override {
    if (!failed_) {
      failed_ = true;
      return 0;
    }
    return TMemoryStream::Read(buffer, count);
  }

 private:
  // This flag stays set after the first read, so only one read is cut short.
  bool failed_ = false;
};

TEST(ArchiveWrite, IgnoreDropsAFailingNewMemberAndRetryWritesItAgain) {
  for (const FailureAnswer answer : {FailureAnswer::Ignore, FailureAnswer::Retry}) {
    TMemoryStream s(BuildArchive({{"a", "a"}}));
    ScriptedDialogs dialogs;
    // This scripts a single answer, for the one failure prompt the short read raises.
    dialogs.failures = {answer};
    TArchiver a;
    a.OpenArchive(s, false);
    ShortOnceSource source(std::string("content"));
    a.AddFromStream("new", source, 0, 0, 32);
    // Both answers go through exactly one failure prompt.
    EXPECT_EQ(dialogs.failureTexts.size(), 1u);
    TArchiver b;
    b.OpenArchive(s, false);
    // With Ignore the new member is dropped and only "a" remains. With Retry the second read
    // succeeds and the member is stored.
    ASSERT_EQ(b.Count(), answer == FailureAnswer::Retry ? 2 : 1);
    if (answer == FailureAnswer::Retry) {
      EXPECT_EQ(Extract(b, "new"), "content");
    }
  }
}

TEST(ArchiveWrite, MemberAddedToAZipArchiveKeepsTheZipFamily) {
  if (!HaveTool("zip") || !HaveTool("unzip")) GTEST_SKIP();
  TempFolder dir;
  WriteFile(dir.path("x.txt"), "from zip");
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && zip -q made.zip x.txt").c_str()), 0);
  TArchiver a;
  a.FileName = dir.path("made.zip");
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
  a.AddFromString("ours.txt", "ours", 32);
  a.AddFromString("x.txt", "replaced", 32);
  a.CloseArchive();
  const std::string bytes = ReadFile(dir.path("made.zip"));
  // Neither the native record signature nor the native end signature may appear anywhere in the
  // rewritten zip.
  EXPECT_EQ(bytes.find("\x61\x5C\x04\x05"), std::string::npos);
  EXPECT_EQ(bytes.find("\x41\x41\x05\x06"), std::string::npos);
  const std::string listing = dir.path("listing.txt");
  // The file is listed with the system unzip tool to confirm that a standard zip reader still
  // accepts it.
  ASSERT_EQ(std::system(("unzip -l '" + dir.path("made.zip") + "' > '" + listing + "'").c_str()), 0);
  const std::string text = ReadFile(listing);
  EXPECT_NE(text.find("x.txt"), std::string::npos);
  EXPECT_NE(text.find("ours.txt"), std::string::npos);
  TArchiver b;
  b.FileName = dir.path("made.zip");
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_EQ(Extract(b, "ours.txt"), "ours");
  EXPECT_EQ(Extract(b, "x.txt"), "replaced");
  // Item 1 is "ours.txt", the member added to the zip file. It uses the zip family's version
  // value.
  EXPECT_EQ(b.Item(1).header.versionNeeded, 20);
}

}  // namespace
}  // namespace brenquil::test
