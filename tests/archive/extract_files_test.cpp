// Extraction to disk: folders, attributes, and confinement to BaseDir.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/scripted_dialogs.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

TEST(ExtractFiles, WritesMembersBelowBaseDirWithFolders) {
  TempFolder dir;
  MemberSpec ro("ro.txt", "read only");
  ro.attributes = 0x21;
  TMemoryStream s(BuildArchive({{"top.txt", "top"}, {"sub/deeper/x.bin", "x"}, ro}));
  TArchiver a;
  a.OpenArchive(s, false);
  a.BaseDir = dir.path();
  a.ExtractFiles("*.*");
  EXPECT_EQ(ReadFile(dir.path("top.txt")), "top");
  EXPECT_EQ(ReadFile(dir.path("sub/deeper/x.bin")), "x");
  struct stat st {};
  ASSERT_EQ(::stat(dir.path("ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // The file takes the member's date (2025-01-01 12:00 local time).
  EXPECT_EQ(UnixFromDosDateTime(0x5A21, 0x6000), st.st_mtime);
  a.ExtractFiles("*.*");  // read-only targets are replaced
  EXPECT_EQ(ReadFile(dir.path("ro.txt")), "read only");
}

// Member names are in the book's code page (936 by default), file names in UTF-8: a Chinese
// attachment must arrive under its own name, where the reader and the shell look for it.
TEST(ExtractFiles, NamesArriveInTheFileSystemsEncoding) {
  TempFolder dir;
  // The last name is not text of the code page (FF starts no character), so it keeps its bytes,
  // and still its 0x5C is half of 淺, not a folder.
  TMemoryStream s(BuildArchive(
      {{"\xd7\xca\xc1\xcf/\x9c\x5c.txt", "gbk"}, {"plain.txt", "ascii"}, {"\x9c\x5c\xff.txt", "raw"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  a.BaseDir = dir.path();
  a.ExtractFiles("*.*");
  EXPECT_EQ(ReadFile(dir.path("资料/淺.txt")), "gbk");  // 淺 ends in 0x5C: no folder split there
  EXPECT_EQ(ReadFile(dir.path("plain.txt")), "ascii");
  EXPECT_EQ(ReadFile(dir.path("\x9c\x5c\xff.txt")), "raw");
}

TEST(ExtractFiles, HostileNamesAreRefusedPerMember) {
  TempFolder outer;
  const std::string base = outer.path("base");
  std::filesystem::create_directory(base);
  const char* hostile[] = {"../escape.txt", "/tmp/abs.txt", "a/../../up.txt", "C:/drive.txt", "x:y.txt",
                           "//server/share.txt", "\\\\server\\s.txt", "C:\\back.txt", "a\\..\\..\\back.txt"};
  std::vector<MemberSpec> members;
  for (const char* name : hostile) members.push_back({name, "bad"});
  members.push_back({"good.txt", "good"});
  TMemoryStream s(BuildArchive(members));
  ScriptedDialogs dialogs;
  for (std::size_t i = 0; i < std::size(hostile); ++i) dialogs.failures.push_back(FailureAnswer::Ignore);
  TArchiver a;
  a.OpenArchive(s, false);
  a.BaseDir = base;
  a.ExtractFiles("*.*");
  EXPECT_EQ(ReadFile(base + "/good.txt"), "good");
  EXPECT_EQ(dialogs.failureTexts.size(), std::size(hostile));
  EXPECT_FALSE(std::filesystem::exists(outer.path("escape.txt")));
  EXPECT_FALSE(std::filesystem::exists(outer.path("up.txt")));
  std::size_t files = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(outer.path()))
    files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  EXPECT_NE(dialogs.failureTexts[0].find("File processing error, possibly disk is full"), std::string::npos);
}

TEST(ExtractFiles, ExistingLinksAreReplacedNeverFollowed) {
  TempFolder dir;
  const std::string base = dir.path("base");
  std::filesystem::create_directory(base);
  WriteFile(dir.path("victim.txt"), "untouched");
  std::filesystem::create_directory(dir.path("elsewhere"));
  std::filesystem::create_symlink(dir.path("victim.txt"), base + "/link.txt");
  std::filesystem::create_directory_symlink(dir.path("elsewhere"), base + "/sub");
  TMemoryStream s(BuildArchive({{"link.txt", "new"}, {"sub/inner.txt", "inner"}}));
  ScriptedDialogs dialogs;
  dialogs.failures = {FailureAnswer::Ignore};
  TArchiver a;
  a.OpenArchive(s, false);
  a.BaseDir = base;
  a.ExtractFiles("*.*");
  EXPECT_EQ(ReadFile(dir.path("victim.txt")), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(base + "/link.txt"));
  EXPECT_EQ(ReadFile(base + "/link.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.path("elsewhere/inner.txt")));
  EXPECT_EQ(dialogs.failureTexts.size(), 1u);
}

TEST(ExtractFiles, FailedMemberIsDeletedAndAbortStops) {
  TempFolder dir;
  std::string archive = BuildArchive({{"bad.txt", "will fail"}, {"after.txt", "after"}});
  archive[CentralDirOffset(archive) + 16] ^= 1;  // CRC of the first member
  TMemoryStream s(archive);
  ScriptedDialogs dialogs;  // answers Abort
  TArchiver a;
  a.OpenArchive(s, false);
  a.BaseDir = dir.path();
  EXPECT_NO_THROW(a.ExtractFiles("*.*"));
  EXPECT_FALSE(std::filesystem::exists(dir.path("bad.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.path("after.txt")));
  ASSERT_EQ(dialogs.failureTexts.size(), 1u);
  EXPECT_EQ(dialogs.failureTexts[0],
            "Invalid size or check sum of file or unsupported compression format - Native error: 00008. "
            "File processing error, possibly disk is full");
}

// A member that fails on its way out leaves the file it would have replaced as it was, and
// no half-written file beside it; the members after it still arrive.
TEST(ExtractFiles, FailedMemberLeavesTheFileItWouldReplace) {
  TempFolder dir;
  WriteFile(dir.path("bad.txt"), "the user's own");
  std::string archive = BuildArchive({{"bad.txt", "will fail"}, {"after.txt", "after"}});
  archive[CentralDirOffset(archive) + 16] ^= 1;  // CRC of the first member
  TMemoryStream s(archive);
  ScriptedDialogs dialogs;
  dialogs.failures = {FailureAnswer::Ignore};
  TArchiver a;
  a.OpenArchive(s, false);
  a.BaseDir = dir.path();
  a.Options.OverwriteMode = omAlways;
  a.ExtractFiles("*.*");
  EXPECT_EQ(ReadFile(dir.path("bad.txt")), "the user's own");
  EXPECT_EQ(ReadFile(dir.path("after.txt")), "after");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace
}  // namespace brenquil::test
