// The search tokenizer: CJK runs into overlapping pieces, words folded, offsets that point back
// at the source bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/core/tokenizer.h"

namespace brenquil {
namespace {

using Tokens = std::vector<std::string>;

// One case: the folded token texts expected in Document mode and in Query mode for the same input.
struct TokenRow {
  const char* name;
  const char* text;
  Tokens document;
  Tokens query;
};

void PrintTo(const TokenRow& row, std::ostream* os) { *os << row.name; }

class TokenizerRows : public ::testing::TestWithParam<TokenRow> {};

// Document mode adds the last single character of each CJK run (平方根 gives 平方, 方根, 根) so
// one-character queries can match; Query mode keeps only the two-character pieces, and a run of
// one character stays as itself.
TEST_P(TokenizerRows, GivesTheTokens) {
  const TokenRow& row = GetParam();
  EXPECT_EQ(TokenTexts(row.text, TokenizeMode::Document), row.document);
  EXPECT_EQ(TokenTexts(row.text, TokenizeMode::Query), row.query);
}

// Rows cover runs split by punctuation and by the katakana middle dot, full case folding (ß to ss,
// every Σ to σ), full-width letters and digits turned to ASCII, digits as words, and invalid UTF-8
// bytes acting as separators between words.
INSTANTIATE_TEST_SUITE_P(
    Rows, TokenizerRows,
    ::testing::Values(
        TokenRow{"Empty", "", {}, {}},
        TokenRow{"OnlySeparators", " ,.;!? \t\n（）。、", {}, {}},
        TokenRow{"OneHan", "根", {"根"}, {"根"}},
        TokenRow{"TwoHan", "平方", {"平方", "方"}, {"平方"}},
        TokenRow{"ThreeHan", "平方根", {"平方", "方根", "根"}, {"平方", "方根"}},
        TokenRow{"PunctuationSplitsRuns", "平方，根", {"平方", "方", "根"}, {"平方", "根"}},
        TokenRow{"KanaAndHangul", "ひらがな 한국", {"ひら", "らが", "がな", "な", "한국", "국"}, {"ひら", "らが", "がな", "한국"}},
        TokenRow{"ExtensionB", "\xF0\xA0\x80\x80\xF0\xA0\x80\x81", {"\xF0\xA0\x80\x80\xF0\xA0\x80\x81", "\xF0\xA0\x80\x81"},
                 {"\xF0\xA0\x80\x80\xF0\xA0\x80\x81"}},
        TokenRow{"KatakanaMiddleDotSeparates", "カメラ・レンズ", {"カメ", "メラ", "ラ", "レン", "ンズ", "ズ"}, {"カメ", "メラ", "レン", "ンズ"}},
        TokenRow{"LatinLowerCased", "Hello WORLD", {"hello", "world"}, {"hello", "world"}},
        TokenRow{"DiacriticsKept", "Éclair café Ñandú", {"éclair", "café", "ñandú"}, {"éclair", "café", "ñandú"}},
        TokenRow{"CombiningMarkStaysInWord", "cafe\xCC\x81 x", {"cafe\xCC\x81", "x"}, {"cafe\xCC\x81", "x"}},
        TokenRow{"FullFolding", "Straße ΣΊΣΥΦΟΣ", {"strasse", "σίσυφοσ"}, {"strasse", "σίσυφοσ"}},
        TokenRow{"FullWidthLatinAndDigits", "ＡＢＣ１２", {"abc12"}, {"abc12"}},
        TokenRow{"DigitsAreWords", "3.14 v2 2024年", {"3", "14", "v2", "2024", "年"}, {"3", "14", "v2", "2024", "年"}},
        TokenRow{"MixedWithoutSpaces", "用SQLite建索引", {"用", "sqlite", "建索", "索引", "引"}, {"用", "sqlite", "建索", "索引"}},
        TokenRow{"QuotesAndOperatorsSeparate", "\"a\"*b:c^(d) OR-e", {"a", "b", "c", "d", "or", "e"},
                 {"a", "b", "c", "d", "or", "e"}},
        TokenRow{"InvalidUtf8Separates", "ab\xFF" "cd\xE5\xB9" "ef\xC0\xAF", {"ab", "cd", "ef"}, {"ab", "cd", "ef"}}),
    [](const auto& row) { return std::string(row.param.name); });

// start and end are byte offsets into the unfolded source, so the full-width Ａ and the accented é
// come back as written even though the token text is folded.
TEST(Tokenizer, OffsetsPointAtTheSourceBytes) {
  const std::string text = "Ａb 平方根！Café";
  std::vector<std::string> sources;
  ForEachToken(text, TokenizeMode::Document, [&](const Token& t) {
    sources.push_back(text.substr(t.start, t.end - t.start));
    return true;
  });
  EXPECT_EQ(sources, (Tokens{"Ａb", "平方", "方根", "根", "Café"}));
}

TEST(Tokenizer, LongWordsAreCutOnACharacterBoundary) {
  // 100 two-byte letters: the cut falls at 128 bytes, between letters.
  std::string word;
  for (int i = 0; i < 100; ++i) word += "É";
  const Tokens tokens = TokenTexts(word);
  ASSERT_EQ(tokens.size(), 1u);
  // 100 two-byte letters are 200 bytes; the folded token is exactly kMaxTokenBytes long and holds
  // 64 whole letters, so the cap counts bytes of the folded text and ends between letters.
  EXPECT_EQ(tokens[0].size(), kMaxTokenBytes);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "é";
  EXPECT_EQ(tokens[0], expected);
  // A folded word tokenizes to itself, as FTS5 does with a quoted query token.
  EXPECT_EQ(TokenTexts(tokens[0]), tokens);
}

TEST(Tokenizer, StopsWhenTheCallbackSaysSo) {
  int calls = 0;
  // Returning false stops the walk: the third call returns false, so no fourth token is produced
  // although 平方根 has more.
  ForEachToken("a b 平方根", TokenizeMode::Document, [&](const Token&) { return ++calls < 3; });
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace brenquil
