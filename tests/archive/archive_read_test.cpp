// Reading archives built byte by byte from the layout tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/block_codec.h"
#include "archive/internal/dir_manager.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/scripted_dialogs.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

// Exceptions from ExtractToString propagate; an extraction that returns without writing leaves the
// result empty, which the password tests rely on.
std::string Extract(TArchiver& a, const std::string& name) {
  std::string text;
  a.ExtractToString(name, text);
  return text;
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  // Byte i is (7i + i / 251) mod 256: the i / 251 term raises every value by one each 251 bytes,
  // so i = 256 gives 1 where i = 0 gave 0, and the 256-byte cycle of 7i does not repeat exactly.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

TEST(ArchiveRead, EmptyArchiveIsTwentyTwoBytes) {
  // A bare end record: the native signature, then 18 zero bytes for the disk fields, counts,
  // directory size, offset and comment length.
  TMemoryStream s(std::string("\x41\x41\x05\x06", 4) + std::string(18, '\0'));
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_TRUE(a.Active());
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.GetFileComment(), "");
}

TEST(ArchiveRead, ArchiveBehindOtherDataOpensWithItsStub) {
  const std::string big = Pattern(0x80001);  // two blocks at mode 1
  // {false, "note"} is a native Layout with an archive comment; the "empty" member has no blocks
  // at all.
  const std::string archive = BuildArchive({{"a.txt", "alpha"}, {"big.bin", big}, {"empty", ""}}, {false, "note"});
  // BuildArchive's offsets start at the archive, so the reader has to detect the 1000 prepended
  // bytes as a stub and shift every offset by that amount.
  TMemoryStream s(std::string(1000, 'x') + archive);
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_EQ(a.DirManager()->StubSize(), 1000);
  EXPECT_EQ(Extract(a, "a.txt"), "alpha");
  EXPECT_EQ(Extract(a, "big.bin"), big);
  EXPECT_EQ(Extract(a, "empty"), "");
  EXPECT_EQ(a.GetFileComment(), "note");
}

TEST(ArchiveRead, ZipSignatureFamilyIsRecognised) {
  TMemoryStream s(BuildArchive({{"m.txt", "zip family"}}, {true, ""}));
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_TRUE(a.DirManager()->IsZipFamily());
  EXPECT_EQ(Extract(a, "m.txt"), "zip family");
}

TEST(ArchiveRead, BackslashNamesAreListedAndFoundWithSlashes) {
  // The name is stored with its backslash; the listing shows it with "/", and both spellings find
  // the member.
  TMemoryStream s(BuildArchive({{"Dir\\File.txt", "x"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_EQ(a.Item(0).Name, "Dir/File.txt");
  EXPECT_EQ(Extract(a, "Dir/File.txt"), "x");
  EXPECT_EQ(Extract(a, "Dir\\File.txt"), "x");
}

TEST(ArchiveRead, TrailingByteMakesTheRecoveryScanRebuildTheDirectory) {
  // The "!" leaves the end record's 5-byte comment one byte short of the file's end; the expected
  // result is both members recovered from the local headers, with the comment lost.
  TMemoryStream s(BuildArchive({{"one", "first"}, {"two", Pattern(3000)}}, {false, "12345"}) + "!");
  TArchiver a;
  a.OpenArchive(s, false);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetFileComment(), "");
  EXPECT_EQ(Extract(a, "one"), "first");
  EXPECT_EQ(Extract(a, "two"), Pattern(3000));
}

// Whether the directory was rebuilt from local headers: a reader must not call a cut or
// damaged archive sound just because the recovery scan found some members.
TEST(ArchiveRead, DirectoryRebuiltTellsARecoveredArchiveFromASoundOne) {
  const std::string sound = BuildArchive({{"one", "first"}, {"two", Pattern(3000)}, {"three", "3"}}, {false, "c"});
  // The first local header is at 0, so searching from 1 finds the second header and searching from
  // just past that finds the third; cutting there keeps two whole members and drops the directory.
  const std::size_t third = sound.find("\x61\x5C\x04\x05", sound.find("\x61\x5C\x04\x05", 1) + 1);
  const struct {
    const char* what;
    std::string bytes;
    bool rebuilt;
    int count;
  } rows[] = {
      {"sound", sound, false, 3},
      {"a byte after the comment", sound + "!", true, 3},
      {"cut before the third record", sound.substr(0, third), true, 2},
      // Rebuilt from native local headers alone: the ZIP file stored in a member adds none.
      {"a byte after the comment, a ZIP file stored in a member",
       BuildArchive({{"one", "first"}, {"inner.zip", BuildArchive({{"x", "y"}}, {true, ""}), "", 0}}) + "!", true, 2},
  };
  for (const auto& row : rows) {
    TMemoryStream s(row.bytes);
    TArchiver a;
    a.OpenArchive(s, false);
    EXPECT_EQ(a.DirectoryRebuilt(), row.rebuilt) << row.what;
    EXPECT_EQ(a.Count(), row.count) << row.what;
    EXPECT_EQ(Extract(a, "one"), "first") << row.what;
    a.CloseArchive();
    EXPECT_FALSE(a.DirectoryRebuilt()) << row.what;
  }
}

TEST(ArchiveRead, NoArchiveGivesNative35AndStaysClosed) {
  TMemoryStream s(std::string(10, '\0'));
  TArchiver a;
  // Name is set, yet the expected message carries no component prefix, unlike the member errors
  // further down.
  a.Name = "CKuFN";
  try {
    a.OpenArchive(s, false);
    FAIL();
  } catch (const EArcException& e) {
    EXPECT_STREQ(e.what(), "Invalid archive file. - Native error: 00035");
    EXPECT_EQ(e.NativeError(), 35);
    EXPECT_EQ(e.ErrorCode(), 18);
  }
  EXPECT_FALSE(a.Active());
  a.CloseArchive();
  EXPECT_EQ(s.Size(), 10);  // the caller's stream is untouched and alive
}

TEST(ArchiveRead, Zip64LocatorWithoutItsRecordGivesNative40) {
  // A Zip64 end locator (signature, disk, 8-byte record offset 3, disk count 1) is inserted just
  // before the 22-byte end record, pointing at an offset that holds no Zip64 record.
  std::string archive = BuildArchive({{"a", "b"}});
  const std::size_t end = archive.size() - 22;
  std::string locator;
  Put32(locator, 0x07064B50);
  Put32(locator, 0);
  Put64(locator, 3);  // nothing there
  Put32(locator, 1);
  archive.insert(end, locator);
  TMemoryStream s(archive);
  TArchiver a;
  try {
    a.OpenArchive(s, false);
    FAIL();
  } catch (const EArcException& e) {
    EXPECT_STREQ(e.what(), "Cannot find Zip64 directory end record - Native error: 00040");
  }
}

TEST(ArchiveRead, EncryptedNativeNamesAreDecipheredWithTheNameKey) {
  const std::string archive = BuildArchive({{"secret-name.txt", "hidden", "pw"}});
  // Neither the local header nor the central record holds the name in clear; because the name key
  // is fixed, listing works before any password is set.
  EXPECT_EQ(archive.find("secret-name"), std::string::npos);
  TMemoryStream s(archive);
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_EQ(a.Item(0).Name, "secret-name.txt");
  EXPECT_TRUE(a.GetEncrypted());
  a.Password = "pw";
  EXPECT_EQ(Extract(a, "secret-name.txt"), "hidden");
}

TEST(ArchiveRead, MoreThan65534MembersAreReadByDirectorySize) {
  std::vector<MemberSpec> members;
  // 65600 members is more than the 65534 that BuildArchive stores as counts, so both count fields
  // read 0xFFFF.
  for (int i = 0; i < 65600; ++i) members.push_back({"m" + std::to_string(i), ""});
  members.back().content = "last";
  TMemoryStream s(BuildArchive(members));
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_EQ(a.Count(), 65600);
  EXPECT_EQ(Extract(a, "m65599"), "last");
}

TEST(ArchiveRead, ErrorsCarryTheComponentNameAndFiveDigits) {
  TMemoryStream s(BuildArchive({{"s.txt", "s"}, {"t.txt", "t"}}));
  TArchiver a;
  a.Name = "CKuFN";
  a.OpenArchive(s, false);
  try {
    // The brackets are not treated as a pattern matching s.txt and t.txt: the lookup fails with
    // native error 15 and error code 6.
    Extract(a, "[st].txt");
    FAIL();
  } catch (const EArcException& e) {
    EXPECT_STREQ(e.what(), "CKuFN: File \"[st].txt\" not found - Native error: 00015");
    EXPECT_EQ(e.ErrorCode(), 6);
  }
}

TEST(ArchiveRead, ClosedComponentRaisesNotOpen) {
  TArchiver a;
  // A closed component answers the comment query with an empty string, while each of the three
  // calls below raises native error 13.
  EXPECT_EQ(a.GetFileComment(), "");
  std::string text;
  TMemoryStream out;
  // The unary + turns each captureless lambda into a plain function pointer, so the braced list
  // has a single element type.
  for (auto call : {+[](TArchiver& c) { std::string t; c.ExtractToString("x", t); },
                    +[](TArchiver& c) { TMemoryStream o; c.ExtractToStream("x", o); },
                    +[](TArchiver& c) { c.SetFileComment("x"); }}) {
    try {
      call(a);
      FAIL();
    } catch (const EArcException& e) {
      EXPECT_STREQ(e.what(), "Archive is not open - Native error: 00013");
    }
  }
}

// The first `count` bytes of the member go to the buffer and nothing past them; a member
// shorter than `count` is the stream's read error.
TEST(ArchiveRead, ExtractToBufferCopiesCountBytes) {
  TMemoryStream s(BuildArchive({{"m", "0123456789"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  const struct {
    std::size_t count;
    const char* buffer;  // afterwards; it starts as 12 dots
    bool readError;
  } rows[] = {{10, "0123456789..", false}, {4, "0123........", false}, {0, "............", false},
              {11, nullptr, true}};
  for (const auto& row : rows) {
    std::string buffer(12, '.');
    if (row.readError) {
      EXPECT_THROW(a.ExtractToBuffer("m", buffer.data(), row.count), EReadError) << row.count;
      continue;
    }
    // The uppercase "M" still finds member "m", so the lookup ignores case; the trailing dots show
    // that nothing past count is written.
    a.ExtractToBuffer("M", buffer.data(), row.count);
    EXPECT_EQ(buffer, row.buffer) << row.count;
  }
  char byte = 0;
  EXPECT_THROW(a.ExtractToBuffer("missing", &byte, 1), EArcException);
}

// Native 16: a member index outside the directory. Native 26: extraction while an update runs.
TEST(ArchiveRead, BadIndexAndExtractionDuringAnUpdate) {
  TempFolder dir;
  TMemoryStream s(BuildArchive({{"m", "content"}}));
  TArchiver a;
  a.Name = "CKuFN";
  a.BaseDir = dir.path();
  a.OpenArchive(s, false);
  const std::string index = "CKuFN: Index out of bounds - Native error: 00016";
  const std::string update =
      "CKuFN: Cannot proceed when update is not ended. Preceding EndUpdate call is required. - Native error: 00026";
  const struct {
    const char* what;
    bool inUpdate;
    void (*call)(TArchiver&);
    // The message is held by reference: index and update are locals that outlive the rows.
    const std::string& message;
  } rows[] = {
      {"index -1", false, [](TArchiver& c) { TMemoryStream o; c.ExtractItem(-1, o); }, index},
      {"index past the last member", false, [](TArchiver& c) { TMemoryStream o; c.ExtractItem(c.Count(), o); }, index},
      {"to a string", true, [](TArchiver& c) { std::string t; c.ExtractToString("m", t); }, update},
      {"to a stream", true, [](TArchiver& c) { TMemoryStream o; c.ExtractToStream("m", o); }, update},
      {"to a buffer", true, [](TArchiver& c) { char b[7]; c.ExtractToBuffer("m", b, 7); }, update},
      {"to disk", true, [](TArchiver& c) { c.ExtractFiles("*.*"); }, update},
  };
  for (const auto& row : rows) {
    // Each update row begins its own update and cancels it afterwards, so the next row and the
    // final extraction see no pending update; update rows expect error code 13 and index rows
    // expect 1.
    if (row.inUpdate) a.BeginUpdate();
    try {
      row.call(a);
      ADD_FAILURE() << row.what;
    } catch (const EArcException& e) {
      EXPECT_EQ(e.what(), row.message) << row.what;
      EXPECT_EQ(e.ErrorCode(), row.inUpdate ? 13 : 1) << row.what;
    }
    if (row.inUpdate) a.CancelUpdate();
  }
  // ExtractFiles wrote nothing into BaseDir before it failed.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(Extract(a, "m"), "content");  // after the update, extraction works again
}

// Corruption as rows: what is damaged, and what extraction then gives.
struct Damage {
  const char* what;
  void (*apply)(std::string& archive);
  bool fails;
};

// Offset 16 of the first central record is its CRC.
void flipDirectoryCrc(std::string& a) { a[CentralDirOffset(a) + 16] ^= 1; }
void flipHeaderCrc(std::string& a) { a[30 + 1 + 12] ^= 1; }  // ContentCrc in the member header: not consulted
// 30 + 1 skips the local header and the one-byte name "m", and +50 skips the member data header,
// landing on the low byte of the first block's length prefix.
void shortBlock(std::string& a) {
  // the first block's stored length beyond the member data
  a[30 + 1 + 50] = static_cast<char>(0xF0);
}
void lastBlockInflatesShort(std::string& a) {
  // directory and header claim one byte more than the blocks hold
  const std::size_t dir = CentralDirOffset(a);
  // +24 in the central record and +8 in the member data header are each the low byte of the
  // content size: 5000 (0x1388) becomes 5001.
  a[dir + 24] = static_cast<char>(a[dir + 24] + 1);
  a[30 + 1 + 8] = static_cast<char>(a[30 + 1 + 8] + 1);
}
// +16 is the block count; setting its high byte to 0x7F turns the single block of a 5000-byte
// member into a count of 0x7F000001.
void blockCountTooLarge(std::string& a) { a[30 + 1 + 16 + 3] = 0x7F; }
void inflatesBeyondExpected(std::string& a) {
  const std::size_t dir = CentralDirOffset(a);
  // The same two low bytes are lowered instead, so 5000 becomes 4999 and the block inflates one
  // byte past what both records claim.
  a[dir + 24] = static_cast<char>(a[dir + 24] - 1);
  a[30 + 1 + 8] = static_cast<char>(a[30 + 1 + 8] - 1);
}

TEST(ArchiveRead, CorruptionRows) {
  const Damage rows[] = {
      {"directory CRC bit", flipDirectoryCrc, true},
      {"header ContentCrc bit", flipHeaderCrc, false},
      {"block length past the member data", shortBlock, true},
      {"last block inflates short", lastBlockInflatesShort, true},
      {"block count that cannot fit", blockCountTooLarge, true},
      {"block inflates beyond its expected length", inflatesBeyondExpected, true},
  };
  const std::string content = Pattern(5000);
  for (const Damage& row : rows) {
    // Each row builds a fresh archive, so it carries exactly one fault.
    std::string archive = BuildArchive({{"m", content}});
    row.apply(archive);
    TMemoryStream s(archive);
    TArchiver a;
    a.OpenArchive(s, false);
    TMemoryStream out;
    if (!row.fails) {
      EXPECT_NO_THROW(a.ExtractToStream("m", out)) << row.what;
      EXPECT_EQ(out.DataString(), content) << row.what;
      continue;
    }
    try {
      a.ExtractToStream("m", out);
      ADD_FAILURE() << row.what << " extracted";
    } catch (const EArcException& e) {
      EXPECT_EQ(e.NativeError(), 8) << row.what;
      EXPECT_STREQ(e.what(),
                   "Invalid size or check sum of file or unsupported compression format - Native error: 00008");
    }
  }
  // A flipped directory CRC still leaves every block in the destination.
  std::string archive = BuildArchive({{"m", content}});
  flipDirectoryCrc(archive);
  TMemoryStream s(archive);
  TArchiver a;
  a.OpenArchive(s, false);
  TMemoryStream out;
  // The CRC mismatch is raised with the whole content already in out; with ExtractCorruptedFiles
  // set, the same mismatch no longer throws.
  EXPECT_THROW(a.ExtractToStream("m", out), EArcException);
  EXPECT_EQ(out.DataString(), content);
  a.ExtractCorruptedFiles = true;
  std::string text;
  EXPECT_NO_THROW(a.ExtractToString("m", text));
}

TEST(ArchiveRead, MembersThisReaderRefuses) {
  const struct {
    const char* what;
    std::size_t fieldInDirectory;  // -1: the algorithm byte of the member data header
    std::uint8_t value;
    int nativeError;  // 0: refused as an algorithm this build does not have
  } rows[] = {
      {"Deflate64", 10, 9, 55},
      {"version needed below 11", 6, 10, 8},
      {"PPM blocks", std::size_t(-1), 2, 0},
      {"unknown algorithm", std::size_t(-1), 7, 8},
  };
  for (const auto& row : rows) {
    std::string archive = BuildArchive({{"m", "content"}});
    if (row.fieldInDirectory == std::size_t(-1)) {
      // 30 + 1 + 20 is the algorithm byte, right after the five 4-byte fields of the member data
      // header.
      archive[30 + 1 + 20] = static_cast<char>(row.value);
    } else {
      // Directory fields are 2 bytes wide; the high byte is zeroed so the field holds exactly
      // value, for example method 9 at +10 or version 10 at +6.
      archive[CentralDirOffset(archive) + row.fieldInDirectory] = static_cast<char>(row.value);
      archive[CentralDirOffset(archive) + row.fieldInDirectory + 1] = 0;
    }
    TMemoryStream s(archive);
    TArchiver a;
    a.OpenArchive(s, false);
    try {
      Extract(a, "m");
      ADD_FAILURE() << row.what;
    } catch (const EArcException& e) {
      EXPECT_EQ(e.NativeError(), row.nativeError) << row.what;
    } catch (const EUnsupportedAlgorithm& e) {
      EXPECT_EQ(row.nativeError, 0) << row.what;
      EXPECT_STREQ(e.what(), "The PPM compression algorithm (caPPM) is not supported for reading: member \"m\"");
    }
  }
  // No password makes a PPM member readable, so none is asked for.
  ScriptedDialogs dialogs;
  // In-place encipherment keeps the name one byte long, so 30 + 1 + 20 still reaches the algorithm
  // byte.
  std::string archive = BuildArchive({{"m", "content", "pw"}});
  archive[30 + 1 + 20] = 2;
  TMemoryStream s(archive);
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_THROW(Extract(a, "m"), EUnsupportedAlgorithm);
  EXPECT_TRUE(dialogs.captions.empty());
}

TEST(ArchiveRead, OpeningAnotherArchiveCommitsAndClosesTheFirst) {
  TMemoryStream first, second(BuildArchive({{"x", "y"}}));
  TArchiver a;
  a.OpenArchive(first, true);
  a.BeginUpdate();
  a.AddFromString("pending", "p", 32);
  // The update begun on first is still pending; opening second has to write it into first, which b
  // then reads.
  a.OpenArchive(second, false);
  EXPECT_EQ(a.Count(), 1);
  TArchiver b;
  b.OpenArchive(first, false);
  EXPECT_EQ(Extract(b, "pending"), "p");
  a.CloseArchive();
  // After close, GetEncrypted follows Password alone.
  EXPECT_FALSE(a.GetEncrypted());
  a.Password = "x";
  EXPECT_TRUE(a.GetEncrypted());
}

TEST(ArchivePassword, CancelGivesEmptyResultAndRightPasswordStays) {
  ScriptedDialogs dialogs;
  TMemoryStream s(BuildArchive({{"n.txt", "one", "right"}, {"o.txt", "two", "right"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  a.Password = "wrong";
  // One cancelled answer: the prompt shows the current password as its initial text, and
  // extraction returns an empty string without throwing.
  dialogs.passwords = {std::nullopt};
  EXPECT_EQ(Extract(a, "n.txt"), "");
  ASSERT_EQ(dialogs.captions.size(), 1u);
  EXPECT_EQ(dialogs.captions[0], "Password for \"n.txt\"");
  EXPECT_EQ(dialogs.initialTexts[0], "wrong");

  // The first answer fails and the prompt repeats; the second answer is kept in Password, so
  // o.txt, which uses the same password, needs no prompt: 1 + 2 = 3 captions.
  dialogs.passwords = {std::string("still wrong"), std::string("right")};
  EXPECT_EQ(Extract(a, "n.txt"), "one");
  EXPECT_EQ(a.Password, "right");
  EXPECT_EQ(Extract(a, "o.txt"), "two");
  EXPECT_EQ(dialogs.captions.size(), 3u);  // no prompt for the second member
}

TEST(ArchivePassword, WithoutDialogsThePromptGivesUp) {
  TMemoryStream s(BuildArchive({{"n.txt", "one", "right"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  // With no dialogs and no OnPassword handler, the prompt yields nothing and extraction returns an
  // empty string.
  EXPECT_EQ(Extract(a, "n.txt"), "");
  bool asked = false;
  a.OnPassword = [&](TBaseArchiver&, const std::string& name, std::string& pw, bool&) {
    asked = true;
    EXPECT_EQ(name, "n.txt");
    pw = "right";
  };
  EXPECT_EQ(Extract(a, "n.txt"), "one");
  EXPECT_TRUE(asked);
}

TEST(ArchivePassword, IsFilePasswordValid) {
  TMemoryStream s(BuildArchive({{"plain", "p"}, {"locked", "l", "pw", 1, 5}}));
  TArchiver a;
  a.OpenArchive(s, false);
  // A member without encryption accepts any password; the check is case-sensitive, and a missing
  // name gives native error 42 rather than the 15 that extraction gives.
  EXPECT_TRUE(a.IsFilePasswordValid("plain", "anything"));
  EXPECT_TRUE(a.IsFilePasswordValid("locked", "pw"));
  EXPECT_FALSE(a.IsFilePasswordValid("locked", "PW"));
  try {
    a.IsFilePasswordValid("missing", "pw");
    FAIL();
  } catch (const EArcException& e) {
    EXPECT_STREQ(e.what(), "File \"missing\" not found - Native error: 00042");
  }
}

TEST(ArchiveRead, StoredBlocksAndEveryCipherDecode) {
  std::vector<MemberSpec> members;
  // c from 0 to 7 selects the cipher; odd c stores blocks (mode 0), even c uses zlib level 6, and
  // the sizes 100 to 107 keep every member distinct.
  for (int c = 0; c < 8; ++c) members.push_back({"c" + std::to_string(c), Pattern(100 + c), "pw", c % 2 ? 0 : 6, c});
  TMemoryStream s(BuildArchive(members));
  TArchiver a;
  a.OpenArchive(s, false);
  a.Password = "pw";
  for (int c = 0; c < 8; ++c) EXPECT_EQ(Extract(a, "c" + std::to_string(c)), Pattern(100 + c)) << c;
}

}  // namespace
}  // namespace brenquil::test
