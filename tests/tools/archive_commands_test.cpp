// The archive subcommands of brenquil-book, run as a program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/archive/zip_readers.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A ZIP file written by Python, a real peer: it flags names that are not ASCII as UTF-8.
void WritePythonZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  std::string command =
      "python3 -c 'import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
      "  for i in range(2, len(sys.argv), 2): z.writestr(sys.argv[i], sys.argv[i + 1])' " +
      Quoted(path);
  for (const auto& [name, content] : members) command += " " + Quoted(name) + " " + Quoted(content);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The tab-separated fields of the first line.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  const std::string line = text.substr(0, text.find('\n'));
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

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
  EXPECT_EQ(tsv.out, "a.txt\t5\t" + sizeA + "\t2025-01-01T12:00:00\t" + crcA + "\tzlib-1\t-\t20\n" +
                         "dir/b.bin\t1000\t" + sizeB + "\t2025-01-01T12:00:00\t" + crcB + "\tzlib-1\t-\t21\n");
  const ToolResult table = RunTool({"list", path("locked.bbg")});
  EXPECT_EQ(table.exitCode, 0);
  const std::vector<std::string> lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 4u) << table.out;  // heading, two members, total
  EXPECT_NE(lines[0].find("Modified"), std::string::npos);
  EXPECT_NE(lines[1].find("2025-01-01 12:00:00  zlib-1   AES-128     hidden.txt"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("2025-01-01 12:00:00  zlib-1   -           open.txt"), std::string::npos) << lines[2];
  // The columns, set as printf's formats would set them.
  const std::size_t packedOpen = OwnMemberData({"open.txt", "open"}).size();
  char heading[200], row[200];
  std::snprintf(heading, sizeof heading, "%12s %12s %7s  %-19s  %-8s %-11s %s", "Size", "Packed", "Saved", "Modified",
                "Method", "Cipher", "Name");
  std::snprintf(row, sizeof row, "%12u %12zu %6d%%  %-19s  %-8s %-11s %s", 4u, packedOpen,
                static_cast<int>(100.0 - 100.0 * static_cast<double>(packedOpen) / 4.0), "2025-01-01 12:00:00",
                "zlib-1", "-", "open.txt");
  EXPECT_EQ(lines[0], heading);
  EXPECT_EQ(lines[2], row);
  EXPECT_NE(lines[3].find("2 members"), std::string::npos) << lines[3];
}

// Members are listed in runs on several threads: the lines still come in directory order,
// each once, and the total counts them all.
TEST_F(ArchiveCommands, ListKeepsTheOrderOfManyMembers) {
  std::vector<MemberSpec> members;
  for (int i = 0; i < 20000; ++i) members.push_back({"m" + std::to_string(i), ""});
  WriteFile(path("many.bbg"), BuildArchive(members));
  const std::vector<std::string> lines = Lines(RunTool({"list", path("many.bbg")}).out);
  ASSERT_EQ(lines.size(), members.size() + 2);
  for (std::size_t i = 0; i < members.size(); ++i)
    ASSERT_EQ(lines[i + 1].substr(lines[i + 1].rfind(' ') + 1), members[i].name) << "line " << i + 1;
  EXPECT_NE(lines.back().find(" 20000 members"), std::string::npos) << lines.back();
}

// The method and cipher that each way of writing a member records, in words.
TEST_F(ArchiveCommands, ListNamesEveryMethodAndCipher) {
  WriteFile(path("in.txt"), Content(5000));
  const struct {
    std::vector<std::string> options;
    std::string method, cipher;
  } rows[] = {
      {{"--mode", "0"}, "stored", "-"},
      {{}, "zlib-1", "-"},
      {{"--mode", "6"}, "zlib-6", "-"},
      {{"--mode", "9", "--algorithm", "bzip2"}, "bzip2-9", "-"},
      {{"--password", "pw"}, "zlib-1", "AES-128"},
      {{"--password", "pw", "--crypto", "1"}, "zlib-1", "AES-256"},
      {{"--password", "pw", "--crypto", "3", "--mode", "0"}, "stored", "3DES"},
      {{"--password", "pw", "--crypto", "6"}, "zlib-1", "Twofish-256"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"create", path("m.bbg"), "--force"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back("in.txt=" + path("in.txt"));
    ASSERT_EQ(RunTool(args).exitCode, 0) << row.method << " " << row.cipher;
    const std::vector<std::string> fields = Fields(RunTool({"list", path("m.bbg"), "--tsv"}).out);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[5] + " " + fields[6], row.method + " " + row.cipher);
  }
  // A PPM member cannot be written here, but is named when found.
  std::string ppm = BuildArchive({{"p.bin", "x"}});
  ppm[8] = static_cast<char>(252);                            // the local header's method
  ppm[30 + 5 + 20] = 2;                                       // the member data header's algorithm
  ppm[CentralDirOffset(ppm) + 10] = static_cast<char>(252);  // the directory's method
  WriteFile(path("ppm.bbg"), ppm);
  EXPECT_EQ(Fields(RunTool({"list", path("ppm.bbg"), "--tsv"}).out)[5], "ppm");
  if (!HaveTool("zip")) return;
  for (const auto& [options, expected] : std::vector<std::pair<std::string, std::string>>{
           {"-0", "stored -"}, {"-6", "deflate -"}, {"-6 -P pw", "deflate zip"}}) {
    std::filesystem::remove(path("z.zip"));
    ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && zip -q " + options + " z.zip in.txt").c_str()), 0);
    const std::vector<std::string> fields = Fields(RunTool({"list", path("z.zip"), "--tsv"}).out);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[5] + " " + fields[6], expected) << options;
  }
}

TEST_F(ArchiveCommands, ExtractAndComment) {
  EXPECT_EQ(RunTool({"extract", path("plain.bbg"), "a.txt", "-o", "-"}).out, "alpha");
  EXPECT_EQ(RunTool({"extract", path("plain.bbg"), "dir\\b.bin", "-o", path("out.bin")}).exitCode, 0);
  EXPECT_EQ(ReadFile(path("out.bin")), std::string(1000, 'b'));
  // An existing file is written over and ends where the member ends.
  EXPECT_EQ(RunTool({"extract", path("plain.bbg"), "a.txt", "-o", path("out.bin")}).exitCode, 0);
  EXPECT_EQ(ReadFile(path("out.bin")), "alpha");
  EXPECT_EQ(RunTool({"extract", path("plain.bbg"), "a.txt", "-o", "/dev/null"}).exitCode, 0);
  const std::string archive = ReadFile(path("plain.bbg"));
  const ToolResult onItself = RunTool({"extract", path("plain.bbg"), "a.txt", "-o", path("plain.bbg")});
  EXPECT_EQ(onItself.exitCode, 1);
  EXPECT_NE(onItself.err.find("is the archive itself"), std::string::npos) << onItself.err;
  EXPECT_EQ(ReadFile(path("plain.bbg")), archive);
  EXPECT_EQ(RunTool({"comment", path("plain.bbg")}).out, "the\x01comment\n");
  const ToolResult missing = RunTool({"extract", path("plain.bbg"), "nope", "-o", "-"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("File \"nope\" not found - Native error: 00015"), std::string::npos);
  const ToolResult unmatched = RunTool({"extract", path("plain.bbg"), "*.md", "-d", path("out")});
  EXPECT_EQ(unmatched.exitCode, 1);
  EXPECT_EQ(unmatched.err, "brenquil-book: " + path("plain.bbg") + ": no member matches '*.md'\n");
}

// A file that is not there is said as other tools say it, whichever command meets it.
TEST_F(ArchiveCommands, MissingArchiveIsSaidPlainly) {
  const std::string missing = path("missing.bbg");
  const std::vector<std::vector<std::string>> commands = {
      {"list", missing},           {"test", missing},          {"info", missing},
      {"comment", missing},        {"search", missing, "x"},   {"extract", missing, "-d", path("out")},
      {"extract", missing, "a.txt", "-o", "-"}, {"add", missing, "a=" + path("plain.bbg")}};
  for (const auto& args : commands) {
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_EQ(r.err, "brenquil-book: cannot open " + missing + ": no such file\n") << args[0];
  }
}

TEST_F(ArchiveCommands, PasswordsAreCheckedAndNeverEchoed) {
  const ToolResult none = RunTool({"extract", path("locked.bbg"), "hidden.txt", "-o", "-"});
  EXPECT_EQ(none.exitCode, 3);
  EXPECT_EQ(none.out, "");
  const ToolResult wrong =
      RunTool({"extract", path("locked.bbg"), "hidden.txt", "-o", "-", "--password", "Wr0ngPassw0rd"});
  EXPECT_EQ(wrong.exitCode, 3);
  EXPECT_EQ((wrong.out + wrong.err).find("Wr0ngPassw0rd"), std::string::npos);
  const ToolResult right = RunTool({"extract", path("locked.bbg"), "hidden.txt", "-o", "-", "--password", "pw"});
  EXPECT_EQ(right.exitCode, 0);
  EXPECT_EQ(right.out, "secret");
  EXPECT_EQ(RunTool({"test", path("locked.bbg")}).exitCode, 3);
  EXPECT_EQ(RunTool({"test", path("locked.bbg"), "--password", "pw"}).exitCode, 0);

  // A password typed in the terminal's UTF-8 is compared in the code page our own archives
  // keep it in (密码 is C3 DC C2 EB in code page 936), the one the reader and the builder use.
  WriteFile(path("cn.bbg"), BuildArchive({MemberSpec("cn.txt", "chinese", "\xc3\xdc\xc2\xeb")}));
  const ToolResult chinese = RunTool({"extract", path("cn.bbg"), "cn.txt", "-o", "-", "--password", "密码"});
  EXPECT_EQ(chinese.exitCode, 0) << chinese.err;
  EXPECT_EQ(chinese.out, "chinese");
  WriteFile(path("plain.txt"), "made by the tool");
  ASSERT_EQ(RunTool({"create", path("made.bbg"), "--password", "密码", "m.txt=" + path("plain.txt")}).exitCode, 0);
  TArchiver made;
  made.FileName = path("made.bbg");
  made.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  made.Password = "\xc3\xdc\xc2\xeb";
  std::string text;
  made.ExtractToString("m.txt", text);
  EXPECT_EQ(text, "made by the tool");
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
      {{"extract"}, 2},
      {{"extract", "x.bbg", "m", "-o"}, 2},
      {{"extract", "x.bbg", "-o", "f"}, 2},  // -o takes one member
      {{"extract", "x.bbg", "a", "b", "-o", "f"}, 2},
      {{"extract", "x.bbg", "m", "-o", "f", "-d", "d"}, 2},
      {{"extract", "x.bbg", "--overwrite", "--skip-existing"}, 2},
      {{"comment"}, 2},
      {{"create", "x.bbg"}, 2},
      {{"create", "x.bbg", "noequals"}, 1},  // no such file
      {{"create", path("x.bbg"), path("plain.bbg")}, 2},  // an absolute path needs a NAME
      {{"create", path("x.bbg"), "=" + path("plain.bbg")}, 2},
      {{"create", "x.bbg", "--mode", "10", "a=b"}, 2},
      {{"create", "x.bbg", "--crypto", "8", "a=b"}, 2},
      {{"create", "x.bbg", "--algorithm", "ppm", "a=b"}, 2},
      {{"create", "x.bbg", "\xf0\x9f\x98\x80.txt=b"}, 2},  // no such character in the archive's code page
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
  EXPECT_EQ(r.err, "brenquil-book: " + path("zeros.bbg") + ": Invalid archive file. - Native error: 00035\n");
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
  EXPECT_NE(list.out.find("\tbzip2-9\tTwofish-128\t20\nsub/two.txt"), std::string::npos) << list.out;
  EXPECT_EQ(RunTool({"comment", path("new.bbg")}).out, "hello\n");
  EXPECT_EQ(RunTool({"extract", path("new.bbg"), "sub/two.txt", "-o", "-", "--password", "pw"}).out, std::string(200000, 'z'));

  ASSERT_EQ(RunTool({"add", path("new.bbg"), "--mode", "0", "one.txt=" + path("two.txt"), "three=" + path("one.txt")})
                .exitCode,
            0);
  const ToolResult after = RunTool({"list", path("new.bbg"), "--tsv"});
  EXPECT_EQ(after.out.substr(0, after.out.find('\t')), "one.txt");  // replaced in place
  EXPECT_NE(after.out.find("one.txt\t200000\t"), std::string::npos);
  EXPECT_NE(after.out.find("three\t10\t"), std::string::npos);
  EXPECT_EQ(RunTool({"extract", path("new.bbg"), "three", "-o", "-"}).out, "first file");
  EXPECT_EQ(RunTool({"test", path("new.bbg"), "--password", "pw"}).exitCode, 0);
  EXPECT_EQ(RunTool({"add", path("new.bbg"), "x=" + path("missing")}).exitCode, 1);
  EXPECT_EQ(RunTool({"create", path("bad.bbg"), "x=" + path("missing")}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(path("bad.bbg")));
}

// The commit that closes an archive fails (the disk is full): that is an error, never a quiet
// success, and the archive keeps what it held. The disk fills where the member is written, and
// where the new directory is, after the member (a stream error rather than a member's).
TEST_F(ArchiveCommands, AFailedFinalCommitIsAnError) {
  WriteFile(path("big.bin"), Content(300000, 7));
  const std::string before = ReadFile(path("plain.bbg"));
  WriteFile(path("copy.bbg"), before);
  ASSERT_EQ(RunTool({"add", path("copy.bbg"), "--mode", "0", "big=" + path("big.bin")}).exitCode, 0);
  const std::int64_t newDirectory = static_cast<std::int64_t>(CentralDirOffset(ReadFile(path("copy.bbg"))));
  for (const std::int64_t room : {static_cast<std::int64_t>(before.size()) + 4096, newDirectory + 10}) {
    WriteFile(path("full.bbg"), before);
    const ToolResult add = RunTool({"add", path("full.bbg"), "--mode", "0", "big=" + path("big.bin")}, {}, room);
    EXPECT_EQ(add.exitCode, 1) << room;
    EXPECT_EQ(add.err.rfind("brenquil-book: ", 0), 0u) << add.err;
    EXPECT_EQ(ReadFile(path("full.bbg")), before) << room;
  }

  const ToolResult create = RunTool({"create", path("new.bbg"), "--mode", "0", "big=" + path("big.bin")}, {}, 4096);
  EXPECT_EQ(create.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(path("new.bbg")));
}

TEST_F(ArchiveCommands, ReadsArchivesMadeByZip) {
  if (!HaveTool("zip")) GTEST_SKIP();
  WriteFile(path("z.txt"), "zipped text");
  ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && zip -q -P pw made.zip z.txt").c_str()), 0);
  EXPECT_EQ(RunTool({"extract", path("made.zip"), "z.txt", "-o", "-", "--password", "pw"}).out, "zipped text");
  EXPECT_EQ(RunTool({"test", path("made.zip")}).exitCode, 3);
  const ToolResult list = RunTool({"list", path("made.zip"), "--tsv"});
  EXPECT_NE(list.out.find("z.txt\t11\t"), std::string::npos);
  EXPECT_NE(list.out.find("\tzip\t"), std::string::npos) << list.out;
}

// Names are in the archive's code page, or UTF-8 when a ZIP entry is flagged so; the terminal
// sees and types UTF-8, and control characters never break a listing line.
TEST_F(ArchiveCommands, NamesInTheTerminalsEncoding) {
  const struct {
    std::string stored;  // the name's bytes in the archive
    bool zipUtf8;        // a ZIP entry flagged as UTF-8 (by Python) instead of an own archive
    std::string shown;   // the name in list --tsv
    std::string typed;   // a name or mask that extracts the member
  } rows[] = {
      {"\xd6\xd0\xce\xc4/\xb0\x41.txt", false, "中文/癆.txt", "中文/癆.txt"},
      {"\xd6\xd0\xce\xc4/\xb0\x41.txt", false, "中文/癆.txt", "*/癆*"},
      {"中文/名字.txt", true, "中文/名字.txt", "中文/名字.txt"},
      {"中文/名字.txt", true, "中文/名字.txt", "名*"},
      {"tab\there", false, "tab\\there", "tab\there"},
      {"line\nfeed\rx", false, "line\\nfeed\\rx", "line\nfeed\rx"},
      {"ctl\x01\x1b[31m\x7f", false, "ctl\\x01\\x1B[31m\\x7F", "ctl\x01\x1b[31m\x7f"},
      {"\x81\x30.bin", false, "\\x810.bin", "*.bin"},  // not a character of code page 936
  };
  for (const auto& row : rows) {
    const std::string archive = path(row.zipUtf8 ? "names.zip" : "names.bbg");
    const std::vector<std::pair<std::string, std::string>> members = {{row.stored, "the member"}, {"next.txt", "x"}};
    if (row.zipUtf8) {
      if (!HaveTool("python3")) continue;
      WritePythonZip(archive, members);
    } else {
      WriteFile(archive, BuildArchive({{row.stored, "the member"}, {"next.txt", "x"}}));
    }
    const ToolResult list = RunTool({"list", archive, "--tsv"});
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 2u) << row.shown;
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), row.shown);
    EXPECT_NE(RunTool({"list", archive}).out.find("  " + row.shown + "\n"), std::string::npos) << row.shown;
    const ToolResult extract = RunTool({"extract", archive, row.typed, "-o", "-"});
    EXPECT_EQ(extract.exitCode, 0) << row.shown << ": " << extract.err;
    EXPECT_EQ(extract.out, "the member") << row.shown;
  }
  WriteFile(path("one.txt"), "typed in the terminal");
  ASSERT_EQ(RunTool({"create", path("typed.bbg"), "目录/笔记.txt=" + path("one.txt")}).exitCode, 0);
  EXPECT_NE(ReadFile(path("typed.bbg")).find("\xc4\xbf\xc2\xbc/\xb1\xca\xbc\xc7.txt"), std::string::npos);
  EXPECT_EQ(RunTool({"extract", path("typed.bbg"), "目录\\笔记.txt", "-o", "-"}).out, "typed in the terminal");
  const ToolResult missing = RunTool({"extract", path("typed.bbg"), "笔\xf0\x9f\x98\x80", "-o", "-"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("File \"笔\xf0\x9f\x98\x80\" not found"), std::string::npos);
}

// A cut archive has no directory; the recovery scan finds the local headers that remain, and
// every command says so and ends in failure after doing what it could, instead of calling the
// archive sound.
TEST_F(ArchiveCommands, CutArchiveIsNeverSound) {
  std::vector<MemberSpec> five = {{"first.txt", "a short first member"}};
  for (int i = 1; i < 5; ++i) five.emplace_back("m" + std::to_string(i) + ".bin", Content(150000, i), "", 0);
  const std::string whole = BuildArchive(five);
  WriteFile(path("whole.bbg"), whole);
  WriteFile(path("new.txt"), "added");
  EXPECT_EQ(RunTool({"list", path("whole.bbg")}).err, "");
  EXPECT_EQ(RunTool({"test", path("whole.bbg")}).exitCode, 0);
  for (const std::size_t cut : {std::size_t{1000}, std::size_t{100000}, std::size_t{400000}}) {
    const std::string cutPath = path("cut" + std::to_string(cut) + ".bbg");
    WriteFile(cutPath, whole.substr(0, cut));
    const ToolResult list = RunTool({"list", cutPath, "--tsv"});
    EXPECT_EQ(list.exitCode, 1) << cut;
    const std::size_t n = Lines(list.out).size();
    EXPECT_GE(n, 1u) << cut;
    EXPECT_LT(n, 5u) << cut;
    const std::string notice = cutPath + ": the directory was missing and was rebuilt from " + std::to_string(n) +
                               (n == 1 ? " local header" : " local headers") +
                               "; the archive is damaged or truncated";
    EXPECT_EQ(list.err, "brenquil-book: " + notice + "\n") << cut;
    const ToolResult test = RunTool({"test", cutPath});
    EXPECT_EQ(test.exitCode, 1) << cut;
    EXPECT_EQ(test.out.substr(0, notice.size() + 1), notice + "\n") << cut;
    // Every other command on the same archive: the notice, what could be done, exit 1.
    const std::vector<std::vector<std::string>> commands = {
        {"extract", cutPath, "-d", path("out" + std::to_string(cut))},
        {"extract", cutPath, "first.txt", "-o", path("first" + std::to_string(cut))},
        {"comment", cutPath},
        {"info", cutPath},
        {"search", cutPath, "member"},
        {"add", cutPath, "new.txt=" + path("new.txt")},  // last: its commit writes a directory
    };
    for (const auto& command : commands) {
      const ToolResult r = RunTool(command);
      EXPECT_EQ(r.exitCode, 1) << command[0] << " " << cut << ": " << r.err;
      EXPECT_EQ(r.err.substr(0, notice.size() + 16), "brenquil-book: " + notice + "\n") << command[0] << " " << cut;
    }
    EXPECT_EQ(ReadFile(path("out" + std::to_string(cut)) + "/first.txt"), "a short first member") << cut;
    EXPECT_EQ(ReadFile(path("first" + std::to_string(cut))), "a short first member") << cut;
  }
}

// The ZIP cipher checks a password by one byte, which a wrong password passes one time in 256.
// Only the CRC tells then: the member is refused as a password failure, and no garbage reaches
// standard output.
TEST_F(ArchiveCommands, ZipCryptoPasswordThatPassesTheCheckByte) {
  if (!HaveTool("zip")) GTEST_SKIP();
  WriteFile(path("z.txt"), Content(20000));
  for (const char* level : {"-6", "-0"}) {  // deflated, stored
    const std::string zip = path(std::string("made") + level + ".zip");
    ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && zip -q " + level + " -P pw '" + zip + "' z.txt").c_str()), 0);
    std::string passes, fails;
    {
      TArchiver a;
      a.FileName = zip;
      a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
      for (int i = 0; i < 100000 && (passes.empty() || fails.empty()); ++i) {
        const std::string guess = "wrong" + std::to_string(i);
        (a.IsFilePasswordValid("z.txt", guess) ? passes : fails) = guess;
      }
    }
    ASSERT_FALSE(passes.empty());
    const struct {
      std::string password;
      int exitCode;
      std::string out;
    } rows[] = {
        {passes, 3, ""},
        {fails, 3, ""},
        {"pw", 0, Content(20000)},
    };
    for (const auto& row : rows) {
      const ToolResult r = RunTool({"extract", zip, "z.txt", "-o", "-", "--password", row.password});
      EXPECT_EQ(r.exitCode, row.exitCode) << level << " " << row.password << ": " << r.err;
      EXPECT_EQ(r.out, row.out) << level << " " << row.password;
      EXPECT_EQ(RunTool({"test", zip, "--password", row.password}).exitCode, row.exitCode) << level;
    }
    const ToolResult r = RunTool({"extract", zip, "z.txt", "-o", "-", "--password", passes});
    EXPECT_EQ(r.err, "brenquil-book: z.txt: wrong password or damaged member\n");
    EXPECT_EQ(RunTool({"test", zip, "--password", passes}).out, "z.txt: wrong password or damaged member\n");
  }
}

// --- standard ZIP members ---

// The files below "src" of a ZIP test folder, and what the ZIP readers say of them as create
// stores them by default: text deflated, an empty file and a file deflate does not shrink
// stored, names that are not ASCII (a file and an empty folder) in UTF-8.
const std::string kZipText = [] {
  std::string s;
  for (int i = 0; i < 500; ++i) s += "line " + std::to_string(i % 7) + "\n";
  return s;
}();
const std::string kZipRandom = [] {
  std::string s(20000, '\0');
  std::uint32_t x = 7;
  for (char& c : s) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  return s;
}();

void WriteZipSources(const TempFolder& dir) {
  std::filesystem::create_directories(dir.path("src/笔记"));
  std::filesystem::create_directories(dir.path("src/空"));
  WriteFile(dir.path("src/a.txt"), kZipText);
  WriteFile(dir.path("src/empty.txt"), "");
  WriteFile(dir.path("src/rand.bin"), kZipRandom);
  WriteFile(dir.path("src/笔记/数字.txt"), "numbers\n");
}

std::string ZipSourcesSaid(bool deflated) {
  return "M src/a.txt\t" + std::string(deflated ? "8" : "0") + "\t" + std::to_string(kZipText.size()) +
         "\t0\t0\n"
         "M src/empty.txt\t0\t0\t0\t0\n"
         "M src/rand.bin\t0\t20000\t0\t0\n"
         "M src/空/\t0\t0\t1\t0\n"
         "M src/笔记/数字.txt\t0\t8\t1\t0\n";
}

struct ZipFileRow {
  const char* what;
  bool peerFirst;  // Python's zipfile makes x.zip with p.txt before the commands run
  std::vector<std::vector<std::string>> commands;  // run in the folder, in order
  const char* archive;
  std::string said;  // by the readers
};

void PrintTo(const ZipFileRow& row, std::ostream* os) { *os << RowName(row.what); }

class ZipFileCommands : public ::testing::TestWithParam<ZipFileRow> {};

// Python's zipfile, unzip and 7z read every member as written; the tool's own test and extract
// read them back too.
TEST_P(ZipFileCommands, PeersReadEveryMember) {
  const ZipFileRow& row = GetParam();
  TempFolder dir;
  WriteZipSources(dir);
  if (row.peerFirst) {
    if (!HaveTool("python3")) GTEST_SKIP();
    WritePythonZip(dir.path("x.zip"), {{"p.txt", "peer"}});
  }
  for (const std::vector<std::string>& command : row.commands) {
    const ToolResult r = RunTool(command, {}, 0, dir.path());
    ASSERT_EQ(r.exitCode, 0) << command[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << command[0];
  }
  const std::string archive = dir.path(row.archive);
  EXPECT_EQ(ReadersSay(archive), HaveTool("python3") ? row.said : "SKIP");
  EXPECT_EQ(RunTool({"test", "-q", archive}).exitCode, 0);
  ASSERT_EQ(RunTool({"extract", archive, "-d", dir.path("out")}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.path("out/src/a.txt")), kZipText);
  EXPECT_EQ(ReadFile(dir.path("out/src/rand.bin")), kZipRandom);
  EXPECT_EQ(ReadFile(dir.path("out/src/笔记/数字.txt")), "numbers\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path("out/src/空")));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZipFileCommands,
    ::testing::Values(
        ZipFileRow{"create a .zip", false, {{"create", "x.zip", "src"}}, "x.zip", ZipSourcesSaid(true)},
        ZipFileRow{"create with --mode 0 stores", false, {{"create", "--mode", "0", "x.ZIP", "src"}}, "x.ZIP",
                   ZipSourcesSaid(false)},
        ZipFileRow{"create --standard, any name", false, {{"create", "--standard", "x.bbg", "src"}}, "x.bbg",
                   ZipSourcesSaid(true)},
        ZipFileRow{"add into our own .zip, replacing in place",
                   false,
                   {{"create", "--mode", "0", "x.zip", "src/a.txt"}, {"add", "--mode", "9", "x.zip", "src"}},
                   "x.zip",
                   ZipSourcesSaid(true)},
        ZipFileRow{"add into a peer's ZIP file", true, {{"add", "x.zip", "src"}}, "x.zip",
                   "M p.txt\t0\t4\t0\t0\n" + ZipSourcesSaid(true)}));

// What the options refuse, and --native, which keeps the block format in a .zip.
TEST(ZipFileOptions, RefusedCombinationsAndNative) {
  TempFolder dir;
  WriteZipSources(dir);
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* said;  // on stderr
  } rows[] = {
      {{"create", "--password", "pw", "x.zip", "src"}, 2, "standard ZIP members cannot be encrypted"},
      {{"create", "--standard", "--password", "pw", "x.bbg", "src"}, 2, "standard ZIP members cannot be encrypted"},
      {{"create", "--algorithm", "bzip2", "x.zip", "src"}, 2, "--algorithm and --crypto"},
      {{"create", "--native", "--standard", "x.zip", "src"}, 2, "not both"},
      {{"add", "--native", "--standard", "x.zip", "src"}, 2, "not both"},
  };
  for (const auto& row : rows) {
    const ToolResult r = RunTool(row.args, {}, 0, dir.path());
    EXPECT_EQ(r.exitCode, row.exitCode) << row.said;
    EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.zip")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.bbg")));
  }

  // A peer's ZIP file refuses a password for the standard members it would get, and is unchanged.
  if (HaveTool("python3")) {
    WritePythonZip(dir.path("peer.zip"), {{"p.txt", "peer"}});
    const std::string before = ReadFile(dir.path("peer.zip"));
    const ToolResult r = RunTool({"add", "--password", "pw", "peer.zip", "src"}, {}, 0, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("give --native"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.path("peer.zip")), before);
    // With --native it takes encrypted members in the block format.
    ASSERT_EQ(RunTool({"add", "--native", "--password", "pw", "peer.zip", "src/a.txt"}, {}, 0, dir.path()).exitCode, 0);
    const std::vector<std::string> fields = Fields(Lines(RunTool({"list", dir.path("peer.zip"), "--tsv"}).out)[1]);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[5] + " " + fields[6], "zlib-1 AES-128");
  }

  ASSERT_EQ(RunTool({"create", "--native", "n.zip", "src"}, {}, 0, dir.path()).exitCode, 0);
  EXPECT_EQ(Fields(RunTool({"list", dir.path("n.zip"), "--tsv"}).out)[5], "zlib-1");
  EXPECT_EQ(ReadFile(dir.path("n.zip")).substr(0, 2), "a\\");  // the block format's own signature
}

// A member of more than 4 GiB from a sparse file: Zip64 sizes in its local header and its
// directory entry, which the readers check against what they inflate.
TEST(ZipFileLarge, AMemberOver4GiB) {
  TempFolder dir;
  const std::uint64_t size = (std::uint64_t{1} << 32) + 4096;
  {
    std::ofstream big(dir.path("big.bin"), std::ios::binary);
    big << "head";
  }
  std::filesystem::resize_file(dir.path("big.bin"), size);
  {
    std::fstream big(dir.path("big.bin"), std::ios::binary | std::ios::in | std::ios::out);
    big.seekp(static_cast<std::streamoff>(size - 4));
    big << "tail";
  }
  WriteFile(dir.path("small.txt"), "small");
  ASSERT_EQ(RunTool({"create", "-q", "big.zip", "big.bin", "small.txt"}, {}, 0, dir.path()).exitCode, 0);
  EXPECT_EQ(ReadersSay(dir.path("big.zip")), HaveTool("python3") ? "M big.bin\t8\t" + std::to_string(size) +
                                                                        "\t0\t20\nM small.txt\t0\t5\t0\t0\n"
                                                                  : "SKIP");
  EXPECT_EQ(RunTool({"test", "-q", dir.path("big.zip")}).exitCode, 0);
  const ToolResult small = RunTool({"extract", dir.path("big.zip"), "small.txt", "-o", "-"});
  EXPECT_EQ(small.out, "small");
}

}  // namespace
}  // namespace brenquil::test
