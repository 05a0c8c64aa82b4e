// Snippets: the piece of text around the matches, with the caller's marks, on one line.
#include <gtest/gtest.h>

#include <string>

#include "search/core/snippet.h"

namespace brenquil {
namespace {

// One case: the query string goes through ParseQuery, and maxChars bounds the characters of the
// source text shown; the marks and the ellipses do not count toward it.
struct SnippetRow {
  const char* name;
  const char* text;
  const char* query;
  std::size_t maxChars;
  const char* snippet;
};
// Lets gtest name a failing case by its row name instead of printing the struct's bytes.
void PrintTo(const SnippetRow& row, std::ostream* os) { *os << row.name; }

class Snippets : public ::testing::TestWithParam<SnippetRow> {};

TEST_P(Snippets, MarkTheMatches) {
  const SnippetRow& row = GetParam();
  TextMatcher matcher(ParseQuery(row.query));
  EXPECT_EQ(MakeSnippet(matcher, row.text, SnippetMarks{"[", "]", "…"}, row.maxChars), row.snippet);
}

// Worked budget: in CutAroundTheMatch the text kept, "twelve needle thirteen fourtee", is exactly
// 30 characters, cut mid-word with an ellipsis at each end. In NoMatchGivesTheStart the first 7
// characters are kept. In ShortTextShownWhole the 21 characters fit, so nothing is cut and the
// line break becomes a space; CR, LF, tab and double spaces likewise come out as one space.
INSTANTIATE_TEST_SUITE_P(
    Rows, Snippets,
    ::testing::Values(
        SnippetRow{"TwoCharsInALongerRun", "一个数的平方根", "平方", 80, "一个数的[平方]根"},
        SnippetRow{"ThreeChars", "一个数的平方根。", "平方根", 80, "一个数的[平方根]。"},
        SnippetRow{"OneCharMarksOnlyThatChar", "平方根", "方", 80, "平[方]根"},
        SnippetRow{"OverlappingMatchesMarkedOnce", "平方根", "平方 方根", 80, "[平方根]"},
        SnippetRow{"EveryMatchAndTheOriginalCase", "Quick, QUICK and quicker", "quick", 80,
                   "[Quick], [QUICK] and quicker"},
        SnippetRow{"PhraseAsOneMark", "the brown fox", "\"brown fox\"", 80, "the [brown fox]"},
        SnippetRow{"CutAroundTheMatch",
                   "one two three four five six seven eight nine ten eleven twelve needle thirteen fourteen fifteen",
                   "needle", 30, "…twelve [needle] thirteen fourtee…"},
        SnippetRow{"ContextStopsAtALineBreak", "a long first line of text\nthe needle is here and more words follow",
                   "needle", 30, "…the [needle] is here and more wo…"},
        SnippetRow{"ShortTextShownWhole", "first line\nthe needle", "needle", 30, "first line the [needle]"},
        SnippetRow{"OnOneLine", "a\r\n\tb  needle", "needle", 80, "a b [needle]"},
        SnippetRow{"WindowWithMoreDifferentPhrases",
                   "alpha is here. then a long stretch of words without anything. alpha beta", "alpha beta", 24,
                   "…out anything. [alpha] [beta]"},
        SnippetRow{"NoMatchGivesTheStart", "nothing to see here", "absent", 7, "nothing…"}),
    [](const auto& row) { return std::string(row.param.name); });

// The three calls take away one matching source at a time: while the body matches it is used; with
// a body that does not match, the popup; with the popup empty as well, the title.
TEST(Snippet, ComesFromTheBodyThenThePopupThenTheTitle) {
  TextMatcher matcher(ParseQuery("kiwi"));
  const SnippetMarks marks{"<b>", "</b>", "..."};
  EXPECT_EQ(NoteSnippet(matcher, {"N", "kiwi title", "a kiwi body", "kiwi popup", false}, marks), "a <b>kiwi</b> body");
  EXPECT_EQ(NoteSnippet(matcher, {"N", "kiwi title", "body", "kiwi popup", false}, marks), "<b>kiwi</b> popup");
  EXPECT_EQ(NoteSnippet(matcher, {"N", "kiwi title", "body", "", false}, marks), "<b>kiwi</b> title");
}

}  // namespace
}  // namespace brenquil
