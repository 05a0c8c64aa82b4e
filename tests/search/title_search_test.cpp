// The table-of-contents filter and the plain text of a note document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/core/plain_text.h"
#include "search/core/title_search.h"

namespace brenquil {
namespace {

// MatchTitles gives the indices of matching titles in ascending order, tokenized as in search: the
// single character 方 reaches both titles that hold it, every term of "第 INTRO" must match, case
// folding lets CAFÉ find Café, and an empty query matches nothing. With the QueryOptions flag set,
// "intro" also reaches "Introduction".
TEST(TitleSearch, MatchesWithTheSearchTokenizer) {
  const std::vector<std::string> titles = {"平方根", "第一章 Intro", "平方", "Café", "Introduction"};
  EXPECT_EQ(MatchTitles(titles, ParseQuery("平方")), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(MatchTitles(titles, ParseQuery("方")), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(MatchTitles(titles, ParseQuery("第 INTRO")), (std::vector<std::size_t>{1}));
  EXPECT_EQ(MatchTitles(titles, ParseQuery("CAFÉ")), (std::vector<std::size_t>{3}));
  EXPECT_EQ(MatchTitles(titles, ParseQuery("intro", QueryOptions{true})), (std::vector<std::size_t>{1, 4}));
  EXPECT_TRUE(MatchTitles(titles, ParseQuery("")).empty());
}

TEST(TitleSearch, KeepsTheAncestorsOfEveryMatch) {
  // 0 ─ 1 ─ 2        matches 2 and 4: shown 0, 1, 2, 3, 4
  //   └ 3 ─ 4
  // 5
  const std::vector<int> parents = {-1, 0, 1, 0, 3, -1};
  // Each match is marked and its parent links are followed up to a -1, so 4 brings in 3 and 0, and
  // 2 brings in 1; the separate root 5 stays false unless it matches itself.
  EXPECT_EQ(WithAncestors(parents, {2, 4}), (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(WithAncestors(parents, {5}), (std::vector<bool>{false, false, false, false, false, true}));
}

TEST(PlainText, ParagraphsBreaksPicturesAndCaptions) {
  Document doc;
  auto item = [&](ItemKind kind, const std::string& text, bool starts) {
    Item it;
    it.kind = kind;
    it.text = text;
    it.startsParagraph = starts;
    doc.items.push_back(it);
  };
  item(ItemKind::Text, "平方", true);
  item(ItemKind::Text, "根", false);
  item(ItemKind::Picture, "", false);
  item(ItemKind::Text, "next", false);
  item(ItemKind::Text, "Second", true);
  item(ItemKind::Break, "", false);
  item(ItemKind::Button, "Open", false);
  const PlainText plain = DocumentPlainText(doc);
  EXPECT_EQ(plain.text, "平方根 next\nSecond\n Open ");
  // itemStart is each item's byte offset in text: 根 at 6 after the six bytes of 平方, the picture's
  // space at 9, next at 10, Second at 15 after the paragraph's newline, the break's newline at 21,
  // and the button's text at 23 between the spaces around it.
  EXPECT_EQ(plain.itemStart, (std::vector<std::size_t>{0, 6, 9, 10, 15, 21, 23}));
}

}  // namespace
}  // namespace brenquil
