/*
 * Table-driven checks of the base text helpers: field splitting, line splitting, integer parsing,
 * UTF-8 sequence checks, IniText reading and writing, and the UTF-8 to ANSI round trip. Each test
 * builds its own input and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/ini_text.h"
#include "base/split_field.h"
#include "base/text_util.h"

namespace brenquil {
namespace {

// Field indexes start at 1, so index 0, an index past the last field and an empty text all give an
// empty string; with an empty separator, "a|b" still gives "b" as field 2.
TEST(SplitField, Rows) {
  const struct {
    const char* text;
    const char* separator;
    int index;
    const char* expected;
  } rows[] = {
      {"a|b", "", 2, "b"},
      {"a%~,b", "%~,", 3, ""},
      {"a%~,b", "%~,", 1, "a"},
      {"T%~,0%~,90", "%~,", 3, "90"},
      {"oneXYtwo", "xy", 2, "two"},  // separator matched regardless of case
      {"a\r\nb|c", "|", 2, "b"},     // line breaks in the text end fields too
      {"a|b|", "|", 3, ""},          // a final separator starts no field
      {"", "|", 1, ""},
      {"a|b", "|", 0, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(SplitField(r.text, r.separator, r.index), r.expected) << r.text;
}

TEST(TextUtil, SplitLinesAtEveryKindOfBreak) {
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitLines("").empty());
}

// Leading spaces and a sign are accepted but trailing or inner spaces are not, and 0x or $ read
// hex unless allowHex is false. The lowest int is written -2147483647 - 1 because the literal
// 2147483648 does not fit in int, and as text that number is refused.
TEST(TextUtil, ParseIntRows) {
  const struct {
    const char* text;
    std::optional<int> value;
  } rows[] = {{"12", 12},      {" 7", 7},        {"-5", -5},      {"+3", 3},   {"0x10", 16},
              {"$1F", 31},     {"1 2", {}},      {"7 ", {}},      {"", {}},    {"abc", {}},
              {"2147483647", 2147483647},        {"-2147483648", -2147483647 - 1},  {"2147483648", {}}};
  for (const auto& r : rows) EXPECT_EQ(ParseInt(r.text), r.value) << r.text;
  EXPECT_EQ(ParseInt("0x10", /*allowHex=*/false), std::nullopt);
}

// The result is the byte count of a well-formed sequence at the offset, or 0 for a malformed or
// cut-short one.
TEST(TextUtil, Utf8SequenceLengthRows) {
  const struct {
    const char* text;
    std::size_t length;
  } rows[] = {{"a", 1},        {"\xC3\xA9", 2},         {"\xE5\xB9\xB3", 3},      {"\xF0\x9F\x98\x80", 4},
              {"\xC0\xAF", 0}, {"\xE0\x80\xAF", 0},     {"\xED\xA0\x80", 0},      {"\xF4\x90\x80\x80", 0},
              {"\xE5\xB9", 0}, {"\x80", 0},               {"\xFF", 0}};
  for (const auto& r : rows) EXPECT_EQ(Utf8SequenceLength(r.text, 0), r.length) << r.text;
}

// Section and key names match regardless of case, values lose surrounding spaces, a line starting
// with ; is skipped, and 0x1 reads as 1.
TEST(IniText, ReadsLikeTheSchemeAndNoteFiles) {
  const IniText ini("; comment\r\n[set]\r\n DTBJ = bg.png \r\nIsBLT=0x1\r\n\r\n[Window]\r\nExeTW=abc\r\nExeTW=7\r\n");
  EXPECT_EQ(ini.readString("SET", "dtbj", ""), "bg.png");
  EXPECT_EQ(ini.readInteger("Set", "IsBLT", 0), 1);
  EXPECT_EQ(ini.readInteger("Window", "ExeTW", 49), 49);  // the first of two keys wins, and it is no integer
  EXPECT_EQ(ini.readString("Window", "Missing", "x"), "x");
  EXPECT_FALSE(ini.hasSection("WindowTu"));
}

// Sections come out in the order first written, each line ended by CRLF and each section followed
// by a blank line.
TEST(IniText, WritesSectionsInCreationOrder) {
  IniText ini;
  ini.writeInteger("SET", "VER", 1);
  ini.writeString("Window", "Caption", "Blue");
  ini.writeInteger("Window", "ExeTLw", 137);
  EXPECT_EQ(ini.toText(), "[SET]\r\nVER=1\r\n\r\n[Window]\r\nCaption=Blue\r\nExeTLw=137\r\n\r\n");
  EXPECT_EQ(IniText(ini.toText()).readInteger("window", "exetlw", 0), 137);
}
// A character missing from the ANSI code page makes Utf8ToAnsi return nullopt rather than a
// substitute.
TEST(CodePage, AnsiRoundTripAndUnrepresentableText) {
  const std::string utf8 = "\xe4\xbd\xa0\xe5\xa5\xbd book";  // two Chinese characters
  const auto ansi = Utf8ToAnsi(utf8);
  ASSERT_TRUE(ansi);
  EXPECT_EQ(*ansi, "\xc4\xe3\xba\xc3 book");
  EXPECT_EQ(AnsiToUtf8(*ansi), utf8);
  EXPECT_EQ(Utf8ToAnsi("\xf0\x9f\x98\x80"), std::nullopt);  // an emoji has no place in code page 936
}

}  // namespace
}  // namespace brenquil
