#include <gtest/gtest.h>

#include "archive/archiver.h"
#include "archive/mask_match.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"

namespace brenquil::test {
namespace {

TEST(MaskMatch, Rules) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } rows[] = {
      {"[st].txt", "[st].txt", true},  {"s.txt", "[st].txt", false},    {"t.txt", "[st].txt", false},
      {"[ST].TXT", "[st].txt", true},  {"anything", "*.*", true},       {"noext", "*.*", true},
      {"a.txt", "?.txt", true},        {"ab.txt", "?.txt", false},      {"readme", "readme.", true},
      {"readme.txt", "readme.", false}, {"readme", "*.", true},          {"a.b", "*.", false},
      {"x.skk", "*.SKK", true},        {"abc", "a*", true},             {"a", "a*", true},
      {"abc", "*c", true},             {"abc", "*d", false},            {"a.txt.bak", "*.txt", false},
  };
  for (const auto& r : rows) EXPECT_EQ(MatchesMask(r.name, r.mask), r.matches) << r.name << " ~ " << r.mask;
}

TEST(MaskMatch, LookupOrderAndSeparators) {
  TMemoryStream s(BuildArchive({{"s.txt", "s"}, {"sub/[st].txt", "sub"}, {"[st].txt", "top"}, {"Dir/File.txt", "f"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  std::string text;
  a.ExtractToString("[st].txt", text);
  EXPECT_EQ(text, "sub");  // the file-name part of the earlier entry already matches
  a.ExtractToString("Dir\\File.txt", text);
  EXPECT_EQ(text, "f");
  a.ExtractToString("C:File.txt", text);
  EXPECT_EQ(text, "f");

  TArcArchiveItem item;
  std::vector<std::string> all;
  for (bool found = a.FindFirst("*.*", item); found; found = a.FindNext(item)) all.push_back(item.FileName);
  EXPECT_EQ(all, (std::vector<std::string>{"s.txt", "[st].txt", "[st].txt", "File.txt"}));

  a.Options.Recurse = false;
  ASSERT_TRUE(a.FindFirst("[st].txt", item));
  EXPECT_EQ(item.Index, 2);
  ASSERT_TRUE(a.FindFirst("sub\\*.txt", item));
  EXPECT_EQ(item.StoredPath, "sub");
}

}  // namespace
}  // namespace brenquil::test
