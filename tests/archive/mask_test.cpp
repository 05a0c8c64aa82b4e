#include <gtest/gtest.h>

#include "archive/ansi_case.h"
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
      // code page 936: the trail bytes 41 and 61 belong to two different characters
      {"\xB0\x41.txt", "\xB0\x61.txt", false}, {"\xB0\x61.txt", "\xB0\x41.txt", false},
      {"\xB0\x41.TXT", "\xB0\x41.txt", true},  {"\xB0\x41.txt", "*\x41.TXT", false},
  };
  for (const auto& r : rows) EXPECT_EQ(MatchesMask(r.name, r.mask), r.matches) << r.name << " ~ " << r.mask;
}

// Only ASCII letters of single-byte characters fold; a two-byte character stays whole, so a
// trail byte in the letter range is never lowered.
TEST(AnsiCase, TwoByteCharactersKeepTheirTrailBytes) {
  const struct {
    int codePage;
    const char* text;
    const char* folded;
  } rows[] = {
      {936, "\xB0\x41.TXT", "\xB0\x41.txt"},   {936, "A\xB0\x61" "B", "a\xB0\x61" "b"},
      {936, "\x81\x40Z", "\x81\x40z"},         {936, "\xFF" "A", "\xFF" "a"},  // FF starts no character
      {936, "end\xB0", "end\xB0"},             {932, "\x83\x41Q", "\x83\x41q"},
      {932, "\xA0" "A", "\xA0" "a"},            {932, "\xE0\x5A" "A", "\xE0\x5A" "a"},  // A0: half-width kana, one byte
      {949, "\x81\x41X", "\x81\x41x"},         {950, "\xA4\x41Y", "\xA4\x41y"},
      {1252, "\xC0\x41", "\xC0\x61"},          {437, "\xB0\x41", "\xB0\x61"},
  };
  for (const auto& r : rows) EXPECT_EQ(FoldAnsiCase(r.text, r.codePage), r.folded) << r.codePage << " " << r.text;
  EXPECT_FALSE(SameTextAnsi("\xB0\x41.txt", "\xB0\x61.txt"));
  EXPECT_TRUE(SameTextAnsi("\xB0\x41.txt", "\xB0\x41.TXT"));
}

// A backslash is a separator only as a character of its own: 0x5C after a lead byte is half of
// a character (淺 is 9C 5C, 表 in code page 932 is 95 5C).
TEST(AnsiCase, OnlySingleByteBackslashesSeparate) {
  const struct {
    int codePage;
    const char* name;
    const char* slashed;
  } rows[] = {
      {936, "a\\b.txt", "a/b.txt"},          {936, "\x9C\x5C.txt", "\x9C\x5C.txt"},
      {936, "\x9C\x5C\\x", "\x9C\x5C/x"},     {932, "\x95\x5C\\x", "\x95\x5C/x"},
      {1252, "\x9C\x5C", "\x9C/"},
  };
  for (const auto& r : rows) {
    std::string name = r.name;
    ForwardSlashes(name, r.codePage);
    EXPECT_EQ(name, r.slashed) << r.codePage << " " << r.name;
  }
}

// Names read from an archive keep their two-byte characters whole, and are found whole.
TEST(MaskMatch, TrailBackslashStaysInStoredNames) {
  TMemoryStream s(BuildArchive({{"\x9C\x5C.txt", "shallow"}, {"sub\\\x9C\x5C\xCC\xB8.txt", "talk"}}));
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_EQ(a.Item(0).Name, "\x9C\x5C.txt");
  EXPECT_EQ(a.Item(1).Name, "sub/\x9C\x5C\xCC\xB8.txt");
  std::string text;
  a.ExtractToString("\x9C\x5C.txt", text);
  EXPECT_EQ(text, "shallow");
  a.ExtractToString("sub\\\x9C\x5C\xCC\xB8.txt", text);
  EXPECT_EQ(text, "talk");
  a.ExtractToString("\x9C\x5C\xCC\xB8.txt", text);  // by its file-name part
  EXPECT_EQ(text, "talk");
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
