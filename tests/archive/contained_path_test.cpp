// The one check that a member name stays below the folder it is extracted or written into.
#include <gtest/gtest.h>

#include "archive/ansi_case.h"
#include "archive/contained_path.h"

namespace brenquil::test {
namespace {

TEST(ContainedPath, NamesThatLeaveTheFolderAreRefused) {
  const struct {
    int codePage;
    const char* name;
    const char* path;  // "" : refused
  } rows[] = {
      {936, "a.txt", "a.txt"},
      {936, "sub\\deeper\\a.txt", "sub/deeper/a.txt"},
      {936, "sub/folder/", "sub/folder/"},
      {936, "..a/b..c/...", "..a/b..c/..."},  // dots inside a part are a name
      {936, "a/./b", "a/./b"},
      {936, "", ""},
      {936, "/etc/passwd", ""},
      {936, "\\etc\\passwd", ""},
      {936, "//server/share", ""},
      {936, "\\\\server\\share", ""},
      {936, "C:/drive.txt", ""},
      {936, "C:\\drive.txt", ""},
      {936, "c:drive-relative.txt", ""},
      {936, "x:y.txt", ""},
      {936, "..", ""},
      {936, "../escape.txt", ""},
      {936, "a/../../up.txt", ""},
      {936, "a\\..\\..\\up.txt", ""},
      {936, "a/..", ""},
      {936, "a\\..", ""},
      // 淺 is 9C 5C: its trail byte is no separator, so "淺.." is one part, not ".."
      {936, "\x9C\x5C.txt", "\x9C\x5C.txt"},
      {936, "\x9C\x5C..\\x", "\x9C\x5C../x"},
      {932, "\x95\x5C..\\x", "\x95\x5C../x"},  // 表 in code page 932
      {936, "\x9C\x5C\\..\\x", ""},
      // in a single-byte code page the same bytes are a character and a backslash
      {1252, "\x9C\x5C.txt", "\x9C/.txt"},
      {1252, "\x9C\x5C..\\x", ""},
      // UTF-8 names: every 0x5C is a backslash of its own
      {kCodePageUtf8, "\xE8\xB5\x84\xE6\x96\x99\\..\\x", ""},
      {kCodePageUtf8, "\xE8\xB5\x84\xE6\x96\x99\\a.txt", "\xE8\xB5\x84\xE6\x96\x99/a.txt"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ContainedRelativePath(r.name, r.codePage), r.path) << r.codePage << " " << r.name;
}

}  // namespace
}  // namespace brenquil::test
