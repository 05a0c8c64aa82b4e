// A book carried by a copy of the reader (after bind) stays readable after the archive commands
// change it: its offsets count from the book's own start, as the reader reads it.
#include <gtest/gtest.h>

#include <string>

#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

// The head of a Windows program as far as bind looks at it: "MZ" and a new header after the
// book offset field.
std::string FakeProgram() {
  std::string p(4096, '\0');
  p[0] = 'M';
  p[1] = 'Z';
  p[0x3C] = 0x00;
  p[0x3D] = 0x02;  // the new header at 512
  return p;
}

TEST(BoundBookUpdate, AddKeepsTheBookReadable) {
  TempFolder dir;
  dir.writeAll({{"src/toc.txt", "One = a.md\n  Two = b.md\n"},
                {"src/a.md", "alpha words here\n"},
                {"src/b.md", "beta words there\n"},
                {"new.txt", "added after bind\n"}});
  ASSERT_EQ(RunTool({"build", dir.path("src"), dir.path("book.bbg")}).exitCode, 0);
  WriteFile(dir.path("program.exe"), FakeProgram());
  ASSERT_EQ(RunTool({"bind", dir.path("program.exe"), dir.path("book.bbg"), dir.path("reader.exe")}).exitCode, 0);
  const ToolResult before = RunTool({"info", dir.path("reader.exe")});
  ASSERT_EQ(before.exitCode, 0) << before.err;
  const std::string program = ReadFile(dir.path("reader.exe")).substr(0, 4096);

  const ToolResult add = RunTool({"add", dir.path("reader.exe"), "extra/new.txt=" + dir.path("new.txt")});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  EXPECT_TRUE(ReadFile(dir.path("reader.exe")).substr(0, 4096) == program) << "the program changed";

  const ToolResult info = RunTool({"info", dir.path("reader.exe")});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.err, "");
  const ToolResult search = RunTool({"search", dir.path("reader.exe"), "beta"});
  EXPECT_EQ(search.exitCode, 0) << search.err;
  EXPECT_NE(search.out.find("Two"), std::string::npos) << search.out;
  const ToolResult extract = RunTool({"extract", dir.path("reader.exe"), "extra/new.txt", "-o", "-"});
  EXPECT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_EQ(extract.out, "added after bind\n");
}

}  // namespace
}  // namespace brenquil::test
