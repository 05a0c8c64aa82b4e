// The query builder: user text becomes phrases of tokens and an FTS5 expression in which every
// token is quoted, whatever the text holds.
#include <gtest/gtest.h>

#include <string>

#include "search/core/query.h"

namespace brenquil {
namespace {

// A named row: the text given to ParseQuery with default options, and the exact expression
// Fts5Expression must build from that parse.
struct ExpressionRow {
  const char* name;
  const char* text;
  const char* expression;
};
// gtest prints a failing parameter with this, so a failure shows the row's name rather than its
// bytes.
void PrintTo(const ExpressionRow& row, std::ostream* os) { *os << row.name; }

class QueryExpression : public ::testing::TestWithParam<ExpressionRow> {};

// The whole string is compared, so each row fixes the quoting, the lower-casing, the AND between
// phrases and the + between tokens of one phrase.
TEST_P(QueryExpression, IsBuiltFromTokens) {
  EXPECT_EQ(Fts5Expression(ParseQuery(GetParam().text)), GetParam().expression);
}

// A CJK run of three characters becomes two overlapping two-character pieces joined by +. A lone
// CJK character becomes a starred prefix. FTS5 operators, SQL and punctuation end up as quoted
// lower-case words or vanish as separators, as the last two rows show.
INSTANTIATE_TEST_SUITE_P(
    Rows, QueryExpression,
    ::testing::Values(
        ExpressionRow{"Empty", "", ""},
        ExpressionRow{"OnlySeparators", " \t，。", ""},
        ExpressionRow{"OneCjkCharIsAPrefix", "方", "\"方\"*"},
        ExpressionRow{"TwoCjkChars", "平方", "\"平方\""},
        ExpressionRow{"CjkRunIsAPhraseOfPieces", "平方根", "\"平方\" + \"方根\""},
        ExpressionRow{"WordsAreAnded", "Hello Wörld", "\"hello\" AND \"wörld\""},
        ExpressionRow{"MixedRun", "用SQLite", "\"用\"* AND \"sqlite\""},
        ExpressionRow{"QuotedPhrase", "\"Brown  fox\"", "\"brown\" + \"fox\""},
        ExpressionRow{"QuotedCjkRunBeforeMoreKeepsItsLastChar", "\"x 平方 y\"",
                      "\"x\" + \"平方\" + \"方\" + \"y\""},
        ExpressionRow{"QuotedEndingInOneCjkChar", "\"平方 根\"", "\"平方\" + \"方\" + \"根\"*"},
        ExpressionRow{"TypographicQuotes", "“平方根” sqrt", "\"平方\" + \"方根\" AND \"sqrt\""},
        ExpressionRow{"UnclosedQuote", "a \"b c", "\"a\" AND \"b\" + \"c\""},
        ExpressionRow{"EmptyQuotes", "\"\" a", "\"a\""},
        ExpressionRow{"Fts5SyntaxIsText", "NEAR(a b, 2) OR c:d ^e f* -g",
                      "\"near\" AND \"a\" AND \"b\" AND \"2\" AND \"or\" AND \"c\" AND \"d\" AND \"e\" AND \"f\" AND \"g\""},
        ExpressionRow{"Sql", "'); DROP TABLE note; --", "\"drop\" AND \"table\" AND \"note\""}),
    [](const auto& row) { return std::string(row.param.name); });

// QueryOptions{true} marks text still being typed. The last word gets a star only if nothing
// follows it: a trailing space, a closing quote or a CJK last phrase gives none.
TEST(Query, LastWordIsAPrefixOnlyWhileItIsBeingTyped) {
  const QueryOptions typing{true};
  EXPECT_EQ(Fts5Expression(ParseQuery("brown fo", typing)), "\"brown\" AND \"fo\"*");
  EXPECT_EQ(Fts5Expression(ParseQuery("brown fo ", typing)), "\"brown\" AND \"fo\"");
  EXPECT_EQ(Fts5Expression(ParseQuery("\"brown fo\"", typing)), "\"brown\" + \"fo\"");
  EXPECT_EQ(Fts5Expression(ParseQuery("fo 平方", typing)), "\"fo\" AND \"平方\"");
}

// 100 words keep exactly kMaxQueryPhrases phrases, and the last one kept is w(kMaxQueryPhrases-1),
// so it is the first phrases that survive. A 200-character CJK run after "a" is cut to
// kMaxQueryTokens tokens in total, counting "a", and the final token kept carries no prefix star.
TEST(Query, LongQueriesKeepTheirFirstPhrasesAndTokens) {
  std::string words;
  for (int i = 0; i < 100; ++i) words += "w" + std::to_string(i) + " ";
  const Query many = ParseQuery(words);
  ASSERT_EQ(many.phrases.size(), kMaxQueryPhrases);
  EXPECT_EQ(many.phrases.back().tokens[0].text, "w" + std::to_string(kMaxQueryPhrases - 1));

  std::string run;
  for (int i = 0; i < 100; ++i) run += "平方";
  const Query longRun = ParseQuery("a " + run);
  std::size_t tokens = 0;
  for (const QueryPhrase& p : longRun.phrases) tokens += p.tokens.size();
  EXPECT_EQ(tokens, kMaxQueryTokens);
  EXPECT_FALSE(longRun.phrases.back().tokens.back().prefix);
}

}  // namespace
}  // namespace brenquil
