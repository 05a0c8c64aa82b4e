/*
 * Runs the book tool as a program to check its top-level help and exit codes, and its scramble and
 * unscramble commands. The scramble output is compared with ScrambleText called in the test
 * itself, then fed back through unscramble.
 */
#include <gtest/gtest.h>

#include "book/core/text_scrambler.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

TEST(BookTool, HelpListsTheCommands) {
  const ToolResult r = RunTool({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\n  scramble "), std::string::npos);
  // Running with no arguments and running an unknown command are both usage errors.
  EXPECT_EQ(RunTool({}).exitCode, 2);
  EXPECT_EQ(RunTool({"frobnicate"}).exitCode, 2);
}

TEST(BookTool, ScrambleAndUnscrambleTakeTextAsBytes) {
  // Bytes above 0x7F are passed through as they are, so the command must handle its argument as
  // raw bytes.
  const std::string text = "\xc4\xe3\xba\xc3 book";
  const ToolResult s = RunTool({"scramble", "30", text});
  ASSERT_EQ(s.exitCode, 0);
  EXPECT_EQ(s.out, ScrambleText(text, 30) + "\n");
  // The trailing newline that scramble prints is dropped before the text is fed back.
  const ToolResult u = RunTool({"unscramble", "30", s.out.substr(0, s.out.size() - 1)});
  EXPECT_EQ(u.exitCode, 0);
  EXPECT_EQ(u.out, text + "\n");
}

TEST(BookTool, ScrambleFailuresAndUsage) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } rows[] = {
      {{"unscramble", "30", "12.."}, 1},
      {{"unscramble", "1", "12$"}, 1},
      {{"scramble", "x", "abc"}, 2},
      {{"scramble", "30"}, 2},
      {{"unscramble", "30", "a", "b"}, 2},
  };
  for (const auto& r : rows) {
    const ToolResult t = RunTool(r.args);
    EXPECT_EQ(t.exitCode, r.exitCode) << r.args[0] << " " << r.args.back();
    // Every failure writes something to stderr and nothing to stdout.
    EXPECT_FALSE(t.err.empty());
    EXPECT_TRUE(t.out.empty());
  }
}

}  // namespace
}  // namespace brenquil::test
