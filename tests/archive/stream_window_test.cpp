// A window on a file: a book behind a program file must look to the archive like a file of
// its own.
#include <gtest/gtest.h>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

TEST(StreamWindow, ReadsSeeksAndEndsWithinTheWindow) {
  TempFolder dir;
  WriteFile(dir.path("f"), "0123456789");
  struct Row {
    std::int64_t offset, length;
    std::string whole;  // what the window shows
  };
  const Row rows[] = {
      {3, 4, "3456"},
      {0, 10, "0123456789"},
      {7, 100, "789"},  // cut at the file's end
      {12, 5, ""},      // beyond the end: empty
      {4, 0, ""},
  };
  for (const Row& row : rows) {
    TReadOnlyFileStream s(dir.path("f"), row.offset, row.length);
    EXPECT_EQ(s.Size(), static_cast<std::int64_t>(row.whole.size()));
    std::string got(20, '\0');
    got.resize(s.Read(got.data(), got.size()));
    EXPECT_EQ(got, row.whole) << row.offset << "+" << row.length;
    EXPECT_EQ(s.Read(got.data(), 1), 0u);  // at the end
    if (row.whole.size() >= 2) {
      EXPECT_EQ(s.Seek(-2, SeekOrigin::End), static_cast<std::int64_t>(row.whole.size()) - 2);
      char tail[4] = {};
      EXPECT_EQ(s.Read(tail, 4), 2u);
      EXPECT_EQ(std::string(tail, 2), row.whole.substr(row.whole.size() - 2));
    }
  }
  EXPECT_THROW(TReadOnlyFileStream(dir.path("f"), -1, 3), EStreamError);
}

// An archive between other bytes: opened, listed and extracted through the window alone.
TEST(StreamWindow, ArchiveInsideALargerFile) {
  TempFolder dir;
  const std::string archive = BuildArchive({{"[st].txt", "settings"}, {"note", std::string(70000, 'n'), "pw"}});
  const std::string prefix(300, 'P'), suffix = "trailing bytes";
  WriteFile(dir.path("program"), prefix + archive + suffix);
  TReadOnlyFileStream book(dir.path("program"), static_cast<std::int64_t>(prefix.size()),
                           static_cast<std::int64_t>(archive.size()));
  TArchiver a;
  a.OpenArchive(book, false);
  ASSERT_EQ(a.Count(), 2);
  a.Password = "pw";
  std::string text;
  a.ExtractToString("note", text);
  EXPECT_EQ(text, std::string(70000, 'n'));
  a.ExtractToString("[st].txt", text);
  EXPECT_EQ(text, "settings");
}

}  // namespace
}  // namespace brenquil::test
