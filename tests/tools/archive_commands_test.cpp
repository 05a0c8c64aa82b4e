// The archive subcommands of brenquil-book, run as a program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

class ArchiveCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    MemberSpec hidden("hidden.txt", "secret", "pw");
    MemberSpec attr("dir/b.bin", std::string(1000, 'b'));
    attr.attributes = 0x21;
    WriteFile(path("plain.bbg"), BuildArchive({{"a.txt", "alpha"}, attr}, {false, "the\x01comment"}));
    WriteFile(path("locked.bbg"), BuildArchive({hidden, {"open.txt", "open"}}));
    std::string broken = BuildArchive({{"bad.txt", "bad content"}, {"good.txt", "good"}});
    broken[CentralDirOffset(broken) + 16] ^= 1;
    WriteFile(path("broken.bbg"), broken);
  }
  std::string path(const std::string& name) const { return dir_.path(name); }
  TempFolder dir_;
};

TEST_F(ArchiveCommands, ListAsTableAndTsv) {
  const ToolResult tsv = RunTool({"list", path("plain.bbg"), "--tsv"});
  EXPECT_EQ(tsv.exitCode, 0);
  char crcA[9], crcB[9];
  std::snprintf(crcA, sizeof crcA, "%08x", Crc("alpha"));
  std::snprintf(crcB, sizeof crcB, "%08x", Crc(std::string(1000, 'b')));
  const std::string sizeA = std::to_string(OwnMemberData({"a.txt", "alpha"}).size());
  const std::string sizeB = std::to_string(OwnMemberData({"dir/b.bin", std::string(1000, 'b')}).size());
  EXPECT_EQ(tsv.out, "a.txt\t5\t" + sizeA + "\t" + crcA + "\t-\t254\t20\n" + "dir/b.bin\t1000\t" + sizeB + "\t" +
                         crcB + "\t-\t254\t21\n");
  const ToolResult table = RunTool({"list", path("locked.bbg")});
  EXPECT_EQ(table.exitCode, 0);
  EXPECT_NE(table.out.find("hidden.txt"), std::string::npos);
  EXPECT_NE(table.out.find(" E "), std::string::npos);
}

TEST_F(ArchiveCommands, ExtractAndComment) {
  EXPECT_EQ(RunTool({"extract", path("plain.bbg"), "a.txt"}).out, "alpha");
  EXPECT_EQ(RunTool({"extract", path("plain.bbg"), "dir\\b.bin", "-o", path("out.bin")}).exitCode, 0);
  EXPECT_EQ(ReadFile(path("out.bin")), std::string(1000, 'b'));
  EXPECT_EQ(RunTool({"comment", path("plain.bbg")}).out, "the\x01comment");
  const ToolResult missing = RunTool({"extract", path("plain.bbg"), "nope"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("File \"nope\" not found - Native error: 00015"), std::string::npos);
}

TEST_F(ArchiveCommands, PasswordsAreCheckedAndNeverEchoed) {
  const ToolResult none = RunTool({"extract", path("locked.bbg"), "hidden.txt"});
  EXPECT_EQ(none.exitCode, 3);
  EXPECT_EQ(none.out, "");
  const ToolResult wrong = RunTool({"extract", path("locked.bbg"), "hidden.txt", "--password", "Wr0ngPassw0rd"});
  EXPECT_EQ(wrong.exitCode, 3);
  EXPECT_EQ((wrong.out + wrong.err).find("Wr0ngPassw0rd"), std::string::npos);
  const ToolResult right = RunTool({"extract", path("locked.bbg"), "hidden.txt", "--password", "pw"});
  EXPECT_EQ(right.exitCode, 0);
  EXPECT_EQ(right.out, "secret");
  EXPECT_EQ(RunTool({"test", path("locked.bbg")}).exitCode, 3);
  EXPECT_EQ(RunTool({"test", path("locked.bbg"), "--password", "pw"}).exitCode, 0);
}

TEST_F(ArchiveCommands, TestReportsFailingMembers) {
  const ToolResult r = RunTool({"test", path("broken.bbg")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "bad.txt: Invalid size or check sum of file or unsupported compression format - Native error: 00008\n");
  EXPECT_EQ(RunTool({"test", path("plain.bbg")}).exitCode, 0);
}

TEST_F(ArchiveCommands, UsageAndArchiveErrors) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } rows[] = {
      {{"list"}, 2},
      {{"list", "a", "b"}, 2},
      {{"list", "x.bbg", "--bogus"}, 2},
      {{"extract", "x.bbg"}, 2},
      {{"extract", "x.bbg", "m", "-o"}, 2},
      {{"comment"}, 2},
      {{"create", "x.bbg"}, 2},
      {{"create", "x.bbg", "noequals"}, 2},
      {{"create", "x.bbg", "--mode", "10", "a=b"}, 2},
      {{"create", "x.bbg", "--crypto", "8", "a=b"}, 2},
      {{"create", "x.bbg", "--algorithm", "ppm", "a=b"}, 2},
      {{"list", "/nonexistent/x.bbg"}, 1},
  };
  for (const auto& row : rows) {
    std::string joined;
    for (const auto& a : row.args) joined += a + " ";
    EXPECT_EQ(RunTool(row.args).exitCode, row.exitCode) << joined;
  }
  WriteFile(path("zeros.bbg"), std::string(10, '\0'));
  const ToolResult r = RunTool({"list", path("zeros.bbg")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "brenquil-book: Invalid archive file. - Native error: 00035\n");
}

TEST_F(ArchiveCommands, CreateAndAddRoundTrip) {
  WriteFile(path("one.txt"), "first file");
  WriteFile(path("two.txt"), std::string(200000, 'z'));
  ASSERT_EQ(RunTool({"create", path("new.bbg"), "--comment", "hello", "--password", "pw", "--mode", "9", "--algorithm",
                     "bzip2", "--crypto", "5", "one.txt=" + path("one.txt"), "sub/two.txt=" + path("two.txt")})
                .exitCode,
            0);
  const ToolResult list = RunTool({"list", path("new.bbg"), "--tsv"});
  EXPECT_NE(list.out.find("one.txt\t10\t"), std::string::npos);
  EXPECT_NE(list.out.find("\tE\t253\t20\nsub/two.txt"), std::string::npos);
  EXPECT_EQ(RunTool({"comment", path("new.bbg")}).out, "hello");
  EXPECT_EQ(RunTool({"extract", path("new.bbg"), "sub/two.txt", "--password", "pw"}).out, std::string(200000, 'z'));

  ASSERT_EQ(RunTool({"add", path("new.bbg"), "--mode", "0", "one.txt=" + path("two.txt"), "three=" + path("one.txt")})
                .exitCode,
            0);
  const ToolResult after = RunTool({"list", path("new.bbg"), "--tsv"});
  EXPECT_EQ(after.out.substr(0, after.out.find('\t')), "one.txt");  // replaced in place
  EXPECT_NE(after.out.find("one.txt\t200000\t"), std::string::npos);
  EXPECT_NE(after.out.find("three\t10\t"), std::string::npos);
  EXPECT_EQ(RunTool({"extract", path("new.bbg"), "three"}).out, "first file");
  EXPECT_EQ(RunTool({"test", path("new.bbg"), "--password", "pw"}).exitCode, 0);
  EXPECT_EQ(RunTool({"add", path("new.bbg"), "x=" + path("missing")}).exitCode, 1);
  EXPECT_EQ(RunTool({"create", path("bad.bbg"), "x=" + path("missing")}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(path("bad.bbg")));
}

TEST_F(ArchiveCommands, ReadsArchivesMadeByZip) {
  if (!HaveTool("zip")) GTEST_SKIP();
  WriteFile(path("z.txt"), "zipped text");
  ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && zip -q -P pw made.zip z.txt").c_str()), 0);
  EXPECT_EQ(RunTool({"extract", path("made.zip"), "z.txt", "--password", "pw"}).out, "zipped text");
  EXPECT_EQ(RunTool({"test", path("made.zip")}).exitCode, 3);
  const ToolResult list = RunTool({"list", path("made.zip"), "--tsv"});
  EXPECT_NE(list.out.find("z.txt\t11\t"), std::string::npos);
  EXPECT_NE(list.out.find("\tE\t"), std::string::npos);
}

}  // namespace
}  // namespace brenquil::test
