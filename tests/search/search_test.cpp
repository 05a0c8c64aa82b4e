// The query table over the fixture book: the index and the scan must both give exactly the hits
// written in each row, and therefore the same hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/error.h"
#include "search/core/scan_search.h"
#include "search/core/search_index.h"
#include "tests/search/search_fixture.h"
#include "tests/support_error.h"

namespace brenquil {
namespace {

// Hits as "N01:tb N04:p": note id, then where it matched (title, body, pop-up), ordered by id.
std::string Describe(const SearchResult& result) {
  // Sorting the parts makes the string independent of hit order, so a row checks which notes
  // matched and in which fields, never the ranking.
  std::vector<std::string> parts;
  for (const SearchHit& hit : result.hits) {
    std::string part = hit.noteId + ":";
    if (hit.columns & kColumnTitle) part += 't';
    if (hit.columns & kColumnBody) part += 'b';
    if (hit.columns & kColumnPopup) part += 'p';
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// hits is the expected Describe string. unlockN05 adds N05 to the unlocked set, and sealed lists
// note ids passed as sealed.
struct QueryRow {
  const char* name;
  const char* query;
  const char* hits;
  bool unlockN05 = false;
  std::vector<std::string> sealed = {};  // inside a locked branch still locked
};

void PrintTo(const QueryRow& row, std::ostream* os) { *os << row.name; }

class SearchRows : public ::testing::TestWithParam<QueryRow> {
 protected:
  // Built once for the suite from the fixture and freed in TearDownTestSuite, so every row of both
  // tests searches this one index.
  static void SetUpTestSuite() { index_ = new SearchIndex(test::BuildIndex(test::FixtureNotes())); }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  // Only the unlocked and sealed sets are filled; the limit keeps its default.
  static SearchOptions Options(const QueryRow& row) {
    SearchOptions options;
    if (row.unlockN05) options.unlocked.insert("N05");
    options.sealed.insert(row.sealed.begin(), row.sealed.end());
    return options;
  }
  static SearchIndex* index_;
};
SearchIndex* SearchRows::index_ = nullptr;

// Requiring total to equal the number of hits means every row's hits must fit under the default
// limit.
TEST_P(SearchRows, IndexGivesTheHits) {
  const QueryRow& row = GetParam();
  const SearchResult result = index_->search(ParseQuery(row.query), Options(row));
  EXPECT_EQ(Describe(result), row.hits);
  EXPECT_EQ(result.total, result.hits.size());
}

// The scan must match the row, and its hits and total must then equal the index's as whole values,
// so order and every field of each SearchHit must also agree.
TEST_P(SearchRows, ScanGivesTheSameHitsInTheSameOrder) {
  const QueryRow& row = GetParam();
  const SearchResult scan = ScanNotes(test::FixtureNotes(), ParseQuery(row.query), Options(row));
  EXPECT_EQ(Describe(scan), row.hits);
  const SearchResult index = index_->search(ParseQuery(row.query), Options(row));
  EXPECT_EQ(scan.hits, index.hits);
  EXPECT_EQ(scan.total, index.total);
}

// "cafe" finds nothing while "Café" matches CAFÉ, so case is folded but accents are kept. The rows
// using OR and NEAR find nothing, because those become words every note would need. The sealed id
// N99 is in no note and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchRows,
    ::testing::Values(
        QueryRow{"OneCharIsAPrefix", "方", "N01:tb N02:tb N04:tb"},
        QueryRow{"OneCharAtTheEndOfARun", "根", "N01:tb"},
        QueryRow{"TwoCharsInsideALongerRun", "平方", "N01:tb N02:tb"},
        QueryRow{"ThreeChars", "平方根", "N01:tb"},
        QueryRow{"LongerWordInsideARun", "乘以它自己", "N01:b N02:b"},
        QueryRow{"PunctuationBreaksAWord", "自己等于", ""},
        QueryRow{"LatinCaseFolded", "QUICK", "N06:b"},
        QueryRow{"DiacriticsKept", "cafe", ""},
        QueryRow{"DiacriticsFolded", "Café", "N03:tb"},
        QueryRow{"WordsAnded", "über ZÜRICH", "N03:b"},
        QueryRow{"WordsAndedOneMissing", "quick zephyr", ""},
        QueryRow{"Phrase", "\"brown fox\"", "N06:b"},
        QueryRow{"PhraseInOtherOrder", "\"fox brown\"", ""},
        QueryRow{"ChineseAndLatinInOneRun", "用SQLite", "N07:b"},
        QueryRow{"ChineseAndLatinApart", "sqlite 索引", "N07:b"},
        QueryRow{"LettersAndDigits", "FTS5", "N07:b"},
        QueryRow{"Digit", "9", "N01:b"},
        QueryRow{"TitleOnly", "mixed", "N07:t"},
        QueryRow{"PopupOnly", "移项", "N04:p"},
        QueryRow{"LockedBeforeUnlock", "彩虹", ""},
        QueryRow{"LockedAfterUnlock", "彩虹", "N05:b", true},
        QueryRow{"LockedLatinAfterUnlock", "ZEPHYR", "N05:b", true},
        // A note inside a locked branch is out whatever its own lock, and so is its count.
        QueryRow{"SealedPlainNote", "方", "N01:tb N04:tb", false, {"N02"}},
        QueryRow{"SealedUnlockedNote", "彩虹", "", true, {"N05"}},
        QueryRow{"SealedNoteNotInTheBook", "方", "N01:tb N02:tb N04:tb", false, {"N99"}},
        QueryRow{"NoHit", "不存在", ""},
        QueryRow{"OperatorAndIsAWord", "quick AND dog", "N06:b"},
        QueryRow{"OperatorOrIsAWord", "quick OR zephyr", ""},
        QueryRow{"NearIsAWord", "NEAR(quick dog, 2)", ""},
        QueryRow{"ColumnFilterIsText", "popup:移项", ""},
        QueryRow{"CaretAndStarAreSeparators", "^平方 平*", "N01:tb N02:tb"},
        QueryRow{"Parentheses", "(quick)", "N06:b"},
        QueryRow{"UnclosedQuote", "\"quick", "N06:b"},
        QueryRow{"Sql", "'); DROP TABLE note; --", ""},
        QueryRow{"OnlySyntax", "\"\" * - + : ( ) ^", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Ordering, the same for both: score (a title match counts ten), then the notes' order.
TEST(SearchOrder, TitleFirstThenMoreMatchesThenBookOrder) {
  // Trace with limit 3: Y matches in its title and scores 10, Z has two body matches and scores 2,
  // and X and W score 1 each, with X first by book order. W is dropped by the limit but still
  // counted, giving a total of 4. L is locked and not unlocked, so it is neither kept nor counted
  // despite three title matches.
  const std::vector<NoteText> notes = {
      {"X", "", "apple pie", "", false},
      {"Y", "Apple", "", "", false},
      {"Z", "", "apple and apple", "", false},
      {"W", "", "an apple", "", false},
      {"L", "apple apple apple", "", "", true},
  };
  SearchIndex index(test::BuildIndex(notes));
  SearchOptions options;
  options.limit = 3;
  const Query query = ParseQuery("apple");
  for (const SearchResult& r : {index.search(query, options), ScanNotes(notes, query, options)}) {
    ASSERT_EQ(r.hits.size(), 3u);
    EXPECT_EQ(r.hits[0], (SearchHit{"Y", kColumnTitle, 10}));
    EXPECT_EQ(r.hits[1], (SearchHit{"Z", kColumnBody, 2}));
    EXPECT_EQ(r.hits[2], (SearchHit{"X", kColumnBody, 1}));
    EXPECT_EQ(r.total, 4u);  // W is counted; the locked L is not
  }
}

// "qui" matches "Quick" only as the typed last word. A trailing space finishes the word, and
// without typing options it must match whole, so both find nothing. The scan follows the same
// rule.
TEST(SearchOrder, PrefixOfTheLastWordWhileTyping) {
  SearchIndex index(test::BuildIndex(test::FixtureNotes()));
  const QueryOptions typing{true};
  EXPECT_EQ(Describe(index.search(ParseQuery("brown qui", typing), {})), "N06:b");
  EXPECT_EQ(Describe(index.search(ParseQuery("brown qui ", typing), {})), "");  // the word is finished
  EXPECT_EQ(Describe(index.search(ParseQuery("brown qui"), {})), "");
  EXPECT_EQ(Describe(ScanNotes(test::FixtureNotes(), ParseQuery("brown qui", typing), {})), "N06:b");
}

// finish() yields an index holding the one added note. Afterwards the writer refuses both another
// add and a second finish with a SearchIndex error.
TEST(SearchIndexWriter, IsDoneAfterFinish) {
  SearchIndexWriter writer;
  writer.add(test::FixtureNotes()[0]);
  EXPECT_EQ(writer.noteCount(), 1u);
  const std::vector<std::uint8_t> bytes = writer.finish();
  EXPECT_EQ(SearchIndex(bytes).noteCount(), 1u);
  EXPECT_EQ(test::ThrownKind([&] { (void)writer.add(test::FixtureNotes()[1]); }), ErrorKind::SearchIndex);
  EXPECT_EQ(test::ThrownKind([&] { (void)writer.finish(); }), ErrorKind::SearchIndex);
}

}  // namespace
}  // namespace brenquil
