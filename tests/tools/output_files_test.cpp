// What the tool does to the files it writes: extract -o and create --force replace a file only
// when the new content is whole, keep its mode, follow a symbolic link to the file it names, and
// never remove a file the run did not make.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The names in the folder: a temporary file left behind shows here.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    MemberSpec hidden("hidden.txt", "secret", "pw");
    WriteFile(path("a.bbg"), BuildArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}, hidden}));
    std::string broken = BuildArchive({{"bad.txt", std::string(5000, 'x')}});
    broken[CentralDirOffset(broken) + 16] ^= 1;  // the CRC: found wrong once the member is written
    WriteFile(path("broken.bbg"), broken);
  }
  std::string path(const std::string& name) const { return dir_.path(name); }
  TempFolder dir_;
};

// A failing extract -o leaves the output as it was, whatever it is; the failures range from
// those found before a byte is written to one found after the whole member was.
TEST_F(OutputFiles, FailedExtractToOneFileTouchesNothing) {
  enum Kind { kMissing, kRegular, kLink, kFifo };
  const struct {
    std::vector<std::string> args;  // after extract, before -o
    int exitCode;
  } failures[] = {
      {{path("a.bbg"), "hidden.txt"}, 3},                      // no password
      {{path("a.bbg"), "hidden.txt", "--password", "no"}, 3},  // a wrong one
      {{path("a.bbg"), "nothing.txt"}, 1},
      {{path("a.bbg"), "*.txt"}, 2},                           // three members for one file
      {{path("broken.bbg"), "bad.txt"}, 1},                    // damaged: written, then refused
      {{path("missing.bbg"), "a.txt"}, 1},
  };
  for (const Kind kind : {kMissing, kRegular, kLink, kFifo}) {
    for (const auto& row : failures) {
      const bool afterWriting = row.args[0] == path("broken.bbg");
      if (kind == kFifo && afterWriting) continue;  // would wait for a reader
      TempFolder out;
      const std::string target = out.path("target"), named = kind == kLink ? out.path("link") : target;
      if (kind == kRegular || kind == kLink) {
        WriteFile(target, "old content");
        ::chmod(target.c_str(), 0640);
      }
      if (kind == kLink) fs::create_symlink("target", named);
      if (kind == kFifo) {
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
      }
      const std::set<std::string> before = Names(out.path());
      std::vector<std::string> args = {"extract"};
      args.insert(args.end(), row.args.begin(), row.args.end());
      args.insert(args.end(), {"-o", named});
      const ToolResult r = RunTool(args);
      const std::string what = std::to_string(kind) + " " + row.args[1];
      EXPECT_EQ(r.exitCode, row.exitCode) << what << ": " << r.err;
      EXPECT_EQ(Names(out.path()), before) << what;
      if (kind == kRegular || kind == kLink) {
        EXPECT_EQ(ReadFile(target), "old content") << what;
        EXPECT_EQ(ModeOf(target), 0640u) << what;
      }
      if (kind == kLink) {
        EXPECT_TRUE(fs::is_symlink(named)) << what;
      }
      if (kind == kFifo) {
        EXPECT_TRUE(fs::is_fifo(target)) << what;
      }
    }
  }
  const ToolResult several = RunTool({"extract", path("a.bbg"), "*.txt", "-o", "-"});
  EXPECT_EQ(several.out, "");
  EXPECT_EQ(several.err, "brenquil-book: " + path("a.bbg") + ": '*.txt' matches 3 members; -o writes one\n");
}

// A successful extract -o replaces the content and keeps the rest: the mode of the file, the
// link that names it; a new file gets the mode the umask leaves.
TEST_F(OutputFiles, ExtractToOneFileKeepsTheFilesMode) {
  const std::string file = path("out.txt"), link = path("link.txt");
  WriteFile(file, std::string(10000, 'o'));  // longer than the member: nothing of it stays
  ::chmod(file.c_str(), 0600);
  fs::create_symlink("out.txt", link);
  ASSERT_EQ(RunTool({"extract", path("a.bbg"), "a.txt", "-o", link}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(file), "alpha");
  EXPECT_EQ(ModeOf(file), 0600u);
  ASSERT_EQ(RunTool({"extract", path("a.bbg"), "b.txt", "-o", file}).exitCode, 0);
  EXPECT_EQ(ReadFile(file), "beta");
  EXPECT_EQ(ModeOf(file), 0600u);
  const mode_t mask = ::umask(022);
  const ToolResult fresh = RunTool({"extract", path("a.bbg"), "a.txt", "-o", path("new.txt")});
  ::umask(mask);
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(ModeOf(path("new.txt")), 0644u);
  // A link to nothing yet: the file is made where it points.
  fs::create_symlink("made.txt", path("dangling"));
  ASSERT_EQ(RunTool({"extract", path("a.bbg"), "a.txt", "-o", path("dangling")}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(ReadFile(path("made.txt")), "alpha");
  EXPECT_EQ(RunTool({"extract", path("a.bbg"), "a.txt", "-o", "/dev/null"}).exitCode, 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Every command that writes a file replaces its content, not its mode or the link that names
// it, and only when the new content is whole: a failure part way (the disk fills) leaves the
// old file and nothing beside it.
TEST_F(OutputFiles, EveryWrittenFileKeepsModeAndLinkAndFailsWhole) {
  const std::string demo = std::string(BRENQUIL_TEST_DATA) + "/../demo";
  WriteFile(path("in.txt"), Content(200000));
  dir_.writeAll({{"src/toc.txt", "One = a.md\n"}, {"src/a.md", Content(200000)}});
  std::string program(8192, '\0');
  program[0] = 'M', program[1] = 'Z', program[0x3C] = static_cast<char>(0x80);
  WriteFile(path("program.exe"), program);
  const std::string out = "OUT";  // where the output's path goes
  const struct {
    std::vector<std::string> args;
    unsigned modeAfter;  // 0: the file's own
  } rows[] = {
      {{"create", out, "--force", "--mode", "0", "n.txt=" + path("in.txt")}, 0},
      {{"build", path("src"), out, "-q"}, 0},
      {{"bind", path("program.exe"), path("a.bbg"), out}, 0755},
      {{"scheme", demo + "/scheme", out}, 0},
      {{"extract", path("a.bbg"), "a.txt", "-o", out}, 0},
  };
  for (const auto& row : rows) {
    TempFolder work;
    const std::string file = work.path("file"), link = work.path("link");
    WriteFile(file, "old content");
    ::chmod(file.c_str(), 0600);
    fs::create_symlink("file", link);
    std::vector<std::string> args = row.args;
    for (std::string& a : args)
      if (a == out) a = link;
    const std::set<std::string> names = Names(work.path());
    // Room for a few kilobytes: every output here is larger.
    const ToolResult full = RunTool(args, {}, row.args[0] == "extract" ? 2 : 4096);
    EXPECT_EQ(full.exitCode, 1) << row.args[0] << ": " << full.err;
    EXPECT_TRUE(ReadFile(file) == "old content") << row.args[0];
    EXPECT_EQ(Names(work.path()), names) << row.args[0];
    const ToolResult r = RunTool(args);
    ASSERT_EQ(r.exitCode, 0) << row.args[0] << ": " << r.err;
    EXPECT_TRUE(fs::is_symlink(link)) << row.args[0];
    EXPECT_NE(ReadFile(file), "old content") << row.args[0];
    EXPECT_EQ(ModeOf(file), row.modeAfter ? row.modeAfter : 0600u) << row.args[0];
    EXPECT_EQ(Names(work.path()), names) << row.args[0];
  }
}

}  // namespace
}  // namespace brenquil::test
