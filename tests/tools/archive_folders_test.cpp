// The archive commands on folders of files, as people use an archive tool: extracting all or
// some members into a folder, creating archives from folder trees, and what the tool says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

namespace fs = std::filesystem;

// Every file and folder below `root`, relative, folders with a trailing "/".
std::set<std::string> Tree(const std::string& root) {
  // Recursive iteration does not enter folder links by default, so a planted link is listed as one
  // entry; is_directory follows the link, and the is_symlink check keeps a link to a folder from
  // getting a "/" and passing for a real folder.
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    out.insert(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  return out;
}

// Collects the text before the first tab of each line of list --tsv output, which is the member
// name. A set ignores order and duplicates, and empty input gives an empty set.
std::set<std::string> Names(const std::string& tsv) {
  std::set<std::string> names;
  for (std::size_t at = 0; at < tsv.size();) {
    const std::size_t end = tsv.find('\n', at);
    names.insert(tsv.substr(at, tsv.find('\t', at) - at));
    // A last line with no newline still counts, and the loop ends there.
    at = end == std::string::npos ? tsv.size() : end + 1;
  }
  return names;
}

class ArchiveFolders : public ::testing::Test {
 protected:
  // Four members at three depths and no folder entries, so "notes/", "deep/" and "deep/x/" in an
  // extracted tree can only come from the tool making the parents of the files it writes.
  void SetUp() override {
    WriteFile(path("four.bbg"), BuildArchive({{"a.txt", "alpha"},
                                              {"notes/b.txt", "beta"},
                                              {"notes/c.md", "gamma"},
                                              {"deep/x/y.txt", "why"}}));
  }
  std::string path(const std::string& name) const { return dir_.path(name); }
  TempFolder dir_;
};

TEST_F(ArchiveFolders, ExtractsEveryMemberOrThoseTheMasksMatch) {
  // Each row is a mask list and the whole tree it must leave. For example, "*.txt" leaves out
  // notes/c.md, yet "notes/" is still made because notes/b.txt goes into it.
  const struct {
    std::vector<std::string> masks;
    std::set<std::string> files;
  } rows[] = {
      {{}, {"a.txt", "notes/", "notes/b.txt", "notes/c.md", "deep/", "deep/x/", "deep/x/y.txt"}},
      {{"*.txt"}, {"a.txt", "notes/", "notes/b.txt", "deep/", "deep/x/", "deep/x/y.txt"}},
      {{"notes/*"}, {"notes/", "notes/b.txt", "notes/c.md"}},
      {{"C.MD", "a.txt"}, {"a.txt", "notes/", "notes/c.md"}},  // a name matches its last part too, in any case
      {{"*.txt", "notes/*"}, {"a.txt", "notes/", "notes/b.txt", "notes/c.md", "deep/", "deep/x/", "deep/x/y.txt"}},
  };
  // Every row extracts into its own fresh folder, out0 to out4. out0, the row with no masks, is
  // the one whose contents are checked after the loop.
  int n = 0;
  for (const auto& row : rows) {
    const std::string out = path("out" + std::to_string(n++));
    std::vector<std::string> args = {"extract", path("four.bbg"), "-d", out};
    args.insert(args.end(), row.masks.begin(), row.masks.end());
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 0) << out << ": " << r.err;  // a member two masks match is written once
    EXPECT_EQ(r.err, "");
    // The tree is compared whole, so an extra file or folder fails the row as surely as a missing
    // one.
    EXPECT_EQ(Tree(out), row.files) << out;
  }
  EXPECT_EQ(ReadFile(path("out0/deep/x/y.txt")), "why");
  EXPECT_EQ(ReadFile(path("out0/notes/c.md")), "gamma");

  // Without -d: the current folder.
  fs::create_directory(path("here"));
  // The fourth argument of RunTool is the folder the tool runs in, and a member with no -d lands
  // there.
  EXPECT_EQ(RunTool({"extract", path("four.bbg"), "a.txt"}, {}, 0, path("here")).exitCode, 0);
  EXPECT_EQ(ReadFile(path("here/a.txt")), "alpha");
}

TEST_F(ArchiveFolders, AFileThatExistsIsKeptUnlessAskedOtherwise) {
  const std::string out = path("out");
  fs::create_directories(out + "/notes");
  WriteFile(out + "/notes/b.txt", "mine");
  // The existing notes/b.txt makes the run exit 1, but the error names only that path, and the
  // other members are still written.
  const ToolResult refused = RunTool({"extract", path("four.bbg"), "-d", out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "brenquil-book: " + out +
                             "/notes/b.txt: exists; use --overwrite to replace it or --skip-existing to keep it\n");
  EXPECT_EQ(ReadFile(out + "/notes/b.txt"), "mine");
  EXPECT_EQ(ReadFile(out + "/notes/c.md"), "gamma");  // the others are extracted

  // With --skip-existing the same clash is no failure: exit 0 and the user's file unchanged.
  const ToolResult skipped = RunTool({"extract", path("four.bbg"), "-d", out, "--skip-existing"});
  EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_EQ(ReadFile(out + "/notes/b.txt"), "mine");
  // --overwrite replaces it with the member's content.
  const ToolResult replaced = RunTool({"extract", path("four.bbg"), "-d", out, "--overwrite"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(ReadFile(out + "/notes/b.txt"), "beta");
}

// Names that would leave the folder, and links planted where members go, never write outside
// it; the other members are extracted and each refusal names the archive and the member.
TEST_F(ArchiveFolders, HostileNamesAndPlantedLinksStayInside) {
  // Two names point out of the folder. One member lands on a planted file link, and one sits below
  // a planted folder link. ok.txt is the control that must still be extracted.
  WriteFile(path("hostile.bbg"), BuildArchive({{"../up.txt", "escaped"},
                                               {"/abs.txt", "escaped"},
                                               {"link.txt", "inside"},
                                               {"linked/x.txt", "escaped"},
                                               {"ok.txt", "fine"}}));
  const std::string out = path("out");
  fs::create_directories(out);
  fs::create_directories(path("elsewhere"));
  WriteFile(path("elsewhere/target.txt"), "untouched");
  // The links are in place before extraction, one to a file outside and one to a folder outside,
  // so writing through either would change "elsewhere".
  fs::create_symlink(path("elsewhere/target.txt"), out + "/link.txt");
  fs::create_directory_symlink(path("elsewhere"), out + "/linked");

  const ToolResult r = RunTool({"extract", path("hostile.bbg"), "-d", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(path("elsewhere/target.txt")), "untouched");
  EXPECT_FALSE(fs::exists(path("up.txt")));
  EXPECT_FALSE(fs::exists(path("elsewhere/x.txt")));
  // A file called /abs.txt may already exist on the machine, so only its holding the member's
  // content counts as an escape.
  EXPECT_FALSE(fs::exists("/abs.txt") && ReadFile("/abs.txt") == "escaped");
  EXPECT_EQ(ReadFile(out + "/ok.txt"), "fine");
  EXPECT_FALSE(fs::is_symlink(out + "/link.txt"));  // the link was replaced, not written through
  EXPECT_EQ(ReadFile(out + "/link.txt"), "inside");
  // link.txt is not in this list: replacing the link is allowed, and only the three members that
  // would write outside are refused.
  for (const char* member : {"../up.txt", "/abs.txt", "linked/x.txt"})
    EXPECT_NE(r.err.find("brenquil-book: " + path("hostile.bbg") + ": " + member + ": "), std::string::npos)
        << member << "\n" << r.err;
}

TEST_F(ArchiveFolders, CreateStoresAFolderTree) {
  const std::string src = path("src");
  // sub/empty holds no file, so only a folder entry of its own can bring it back, as "sub/empty/".
  fs::create_directories(src + "/sub/b");
  fs::create_directories(src + "/sub/empty");
  WriteFile(src + "/sub/a.txt", "a");
  WriteFile(src + "/sub/b/c.txt", "c");
  WriteFile(src + "/top.txt", "top");
  const utimbuf old{1580702706, 1580702706};  // 2020-02-03 04:05:06 UTC
  // A fixed modification time lets the timestamp column of the listing be checked exactly.
  ASSERT_EQ(::utime((src + "/top.txt").c_str(), &old), 0);
  setenv("TZ", "UTC", 1);  // the tool stores and shows local time

  // Paths as named, relative to the current folder.
  ASSERT_EQ(RunTool({"create", path("t.bbg"), "sub", "top.txt"}, {}, 0, src).exitCode, 0);
  // The TZ set above is passed on to the tool's process, so the local time it stores and shows is
  // the UTC time just set.
  const ToolResult list = RunTool({"list", path("t.bbg"), "--tsv"});
  EXPECT_EQ(Names(list.out), (std::set<std::string>{"sub/a.txt", "sub/b/c.txt", "sub/empty/", "top.txt"}));
  // Starting at top.txt's line and cutting at its newline keeps another member's timestamp from
  // matching.
  const std::string top = list.out.substr(list.out.find("top.txt\t"));
  EXPECT_NE(top.substr(0, top.find('\n')).find("\t2020-02-03T04:05:06\t"), std::string::npos) << top;
  EXPECT_EQ(RunTool({"extract", path("t.bbg"), "sub/b/c.txt", "-o", "-"}).out, "c");
  const ToolResult back = RunTool({"extract", path("t.bbg"), "-d", path("back")});
  EXPECT_EQ(back.exitCode, 0) << back.err;
  // The extracted tree has "sub/" and "sub/b/" made for the files and "sub/empty/" from its folder
  // entry.
  EXPECT_EQ(Tree(path("back")), (std::set<std::string>{"sub/", "sub/a.txt", "sub/b/", "sub/b/c.txt", "sub/empty/",
                                                        "top.txt"}));

  // NAME=PATH puts a folder's files under NAME; an archive made inside the folder is not stored.
  ASSERT_EQ(RunTool({"create", src + "/self.bbg", "x=" + src + "/sub"}).exitCode, 0);
  // The NAME "x" takes the place of the folder's path, so sub's contents appear under "x/".
  EXPECT_EQ(Names(RunTool({"list", src + "/self.bbg", "--tsv"}).out),
            (std::set<std::string>{"x/a.txt", "x/b/c.txt", "x/empty/"}));
  // Run inside sub, "." stores names with no folder prefix at all.
  ASSERT_EQ(RunTool({"create", path("dot.bbg"), "."}, {}, 0, src + "/sub").exitCode, 0);
  EXPECT_EQ(Names(RunTool({"list", path("dot.bbg"), "--tsv"}).out),
            (std::set<std::string>{"a.txt", "b/c.txt", "empty/"}));
  // Unset, so later tests see the environment without TZ.
  unsetenv("TZ");
}

// Each file is open only while the commit reads it: far more files than descriptors.
TEST_F(ArchiveFolders, CreateFromMoreFilesThanDescriptors) {
  // 300 files against a limit of 40 descriptors: if every file stayed open until the commit, the
  // create would fail.
  fs::create_directory(path("many"));
  for (int i = 0; i < 300; ++i) WriteFile(path("many/f" + std::to_string(i)), std::to_string(i));
  // The limit must apply to the tool's own process, so the command goes through a shell where
  // ulimit is set first. BRENQUIL_BOOK_TOOL is a string literal pasted into the command.
  const std::string command = "ulimit -n 40 && '" BRENQUIL_BOOK_TOOL "' create '" + path("many.bbg") + "' 'many=" +
                              path("many") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // All 300 are stored, and f299, the last one made, reads back.
  EXPECT_EQ(Names(RunTool({"list", path("many.bbg"), "--tsv"}).out).size(), 300u);
  EXPECT_EQ(RunTool({"extract", path("many.bbg"), "f299", "-o", "-"}).out, "299");
}

TEST_F(ArchiveFolders, CreateRefusesAnArchiveThatExists) {
  WriteFile(path("one.txt"), "one");
  const std::string before = ReadFile(path("four.bbg"));
  const ToolResult r = RunTool({"create", path("four.bbg"), "one.txt=" + path("one.txt")});
  // The refusal leaves the archive byte for byte as it was.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "brenquil-book: " + path("four.bbg") + ": exists; use add, or --force to replace it\n");
  EXPECT_EQ(ReadFile(path("four.bbg")), before);
  ASSERT_EQ(RunTool({"create", path("four.bbg"), "--force", "one.txt=" + path("one.txt")}).exitCode, 0);
  EXPECT_EQ(Names(RunTool({"list", path("four.bbg"), "--tsv"}).out), (std::set<std::string>{"one.txt"}));
  // A failed --force keeps the archive it would have replaced.
  const std::string kept = ReadFile(path("four.bbg"));
  // As in the room tests elsewhere, the third argument caps what the tool may write, here 100
  // bytes, so the replacing commit fails.
  EXPECT_EQ(RunTool({"create", path("four.bbg"), "--force", "big=" + path("one.txt")}, {}, 100).exitCode, 1);
  EXPECT_EQ(ReadFile(path("four.bbg")), kept);
  // Only four.bbg and one.txt remain in the folder, so the failed run left no second archive or
  // temporary file beside it.
  EXPECT_EQ(Tree(dir_.path()).count("four.bbg"), 1u);
  EXPECT_EQ(Tree(dir_.path()).size(), 2u) << "no temporary file is left";
}

TEST_F(ArchiveFolders, WhatTheCommandsSay) {
  std::string broken = BuildArchive({{"bad.txt", "bad content"}, {"good.txt", "good"}});
  // In the ZIP layout of a directory entry, byte 16 begins the CRC-32. Flipping one bit there
  // makes the first member, bad.txt, fail its check while good.txt passes.
  broken[CentralDirOffset(broken) + 16] ^= 1;
  WriteFile(path("broken.bbg"), broken);
  fs::create_directory(path("folder"));
  // An archive with no members is sound: test reports "0 members OK", and extract writes nothing
  // and exits 0.
  WriteFile(path("empty.bbg"), BuildArchive({}));
  const std::string four = path("four.bbg"), folder = path("folder"), empty = path("empty.bbg");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out, err;
  } rows[] = {
      {{"test", four}, 0, "4 members OK\n", ""},
      {{"test", four, "-q"}, 0, "", ""},
      {{"test", empty}, 0, "0 members OK\n", ""},
      {{"extract", empty, "-d", path("out")}, 0, "", ""},
      {{"test", path("broken.bbg"), "-q"},
       1,
       "bad.txt: Invalid size or check sum of file or unsupported compression format - Native error: 00008\n",
       ""},
      {{"info", four}, 1, "", "brenquil-book: " + four + ": not a book: the archive has no book header\n"},
      {{"list", folder}, 1, "", "brenquil-book: " + folder + ": is a folder, not an archive\n"},
      {{"extract", folder}, 1, "", "brenquil-book: " + folder + ": is a folder, not an archive\n"},
      {{"test", folder}, 1, "", "brenquil-book: " + folder + ": is a folder, not an archive\n"},
      {{"extract", four, "notes", "-o", "-"}, 1, "", "brenquil-book: " + four + ": File \"notes\" not found - Native error: 00015\n"},
  };
  // Exit code, standard output and standard error are each compared exactly, so any extra line
  // fails a row.
  for (const auto& row : rows) {
    const ToolResult r = RunTool(row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.args[0] << " " << row.args.back();
    EXPECT_EQ(r.out, row.out) << row.args[0] << " " << row.args.back();
    EXPECT_EQ(r.err, row.err) << row.args[0] << " " << row.args.back();
  }
}

// The progress line is for a person at a terminal: a pipe or a file never gets it. The test
// switch shows it anyway, to see that the long operations draw it and clear it again.
TEST_F(ArchiveFolders, ProgressOnlyOnATerminal) {
  // Content(3 << 20) is 3,145,728 bytes, the input for every command below.
  WriteFile(path("big.bin"), Content(3 << 20));
  // The order matters: create makes p.bbg, add grows it, and test and both extracts read it.
  const std::vector<std::vector<std::string>> commands = {
      {"create", path("p.bbg"), "big=" + path("big.bin")},
      {"add", path("p.bbg"), "more=" + path("big.bin")},
      {"test", path("p.bbg")},
      {"extract", path("p.bbg"), "-d", path("out")},
      {"extract", path("p.bbg"), "big", "-o", path("big.out")},
      {"build", std::string(BRENQUIL_TEST_DATA) + "/../demo", path("demo.bbg")},
  };
  // Here standard error is captured, not a terminal, so it must stay empty.
  for (const auto& args : commands) {
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
  }
  // Removing p.bbg and out lets the second pass create and extract again without meeting their own
  // earlier output.
  fs::remove(path("p.bbg"));
  fs::remove_all(path("out"));
  // The switch is passed on to each tool process started after this.
  setenv("BRENQUIL_BOOK_PROGRESS", "1", 1);
  for (const auto& args : commands) {
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    // rfind at position 0 tests that standard error begins with a carriage return.
    EXPECT_EQ(r.err.rfind("\r", 0), 0u) << args[0];
    EXPECT_NE(r.err.find("100%"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(" MB/s"), std::string::npos) << args[0];
    EXPECT_EQ(r.err.back(), '\r') << args[0];  // cleared, so what follows starts the line
    // -q must silence the progress line even with the switch set. --force and --overwrite are
    // added because this loop's first run already made p.bbg and the extracted files.
    std::vector<std::string> quiet = args;
    quiet.push_back("-q");
    if (args[0] == "create") quiet.push_back("--force");
    if (args[0] == "extract") quiet.push_back("--overwrite");
    EXPECT_EQ(RunTool(quiet).err, "") << args[0];
  }
  // Unset, so later tests see a pipe get no progress line again.
  unsetenv("BRENQUIL_BOOK_PROGRESS");
}

}  // namespace
}  // namespace brenquil::test
