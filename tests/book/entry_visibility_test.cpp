// The rule for what a locked entry shows, over one outline: each row unlocks and refuses some
// entries and says, entry by entry, what may be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/core/entry_visibility.h"

namespace brenquil {
namespace {

// 0 Open
// 1 Vault (locked entry)
// 2   Inner
// 3   Chamber (locked entry)
// 4     Deep
// 5 Diary (its note has a password, the entry is not locked)
// 6 Vault again: the note of entry 1 listed a second time, at the top level
std::vector<TocNode> Outline() {
  const auto node = [](const char* id, bool locked, int parent, int depth) {
    TocNode n;
    n.data.NoteId = id;
    n.data.LockFlags = locked ? "1" : "0";
    n.data.Title = id;
    n.parent = parent;
    n.depth = depth;
    return n;
  };
  return {node("N0", false, -1, 0), node("N1", true, -1, 0), node("N2", false, 1, 1), node("N3", true, 1, 1),
          node("N4", false, 3, 2),  node("N5", false, -1, 0), node("N1", true, -1, 0)};
}

struct Row {
  const char* name;
  std::vector<std::string> unlocked, refused;
  const char* titles;        // one character per entry: 1 shown, 0 hidden
  const char* texts;         // the text of each entry's note when the note has a password
  const char* plainTexts;    // the text of each entry's note when it has none
  const char* toAnyone;      // titles a run with nothing unlocked may see
  const char* behindRefusal;
};

class EntryVisibilityRows : public ::testing::TestWithParam<Row> {};

TEST_P(EntryVisibilityRows, EachEntryShowsWhatTheRowSays) {
  const Row& row = GetParam();
  const std::vector<TocNode> toc = Outline();
  const EntryVisibility rule(toc, {row.unlocked.begin(), row.unlocked.end()}, {row.refused.begin(), row.refused.end()});
  for (std::size_t i = 0; i < toc.size(); ++i) {
    const std::string& id = toc[i].data.NoteId;
    EXPECT_EQ(rule.titleShown(i), row.titles[i] == '1') << "title of " << i;
    EXPECT_EQ(rule.textShown(id, true), row.texts[i] == '1') << "locked text of " << i;
    EXPECT_EQ(rule.textShown(id, false), row.plainTexts[i] == '1') << "text of " << i;
    EXPECT_EQ(rule.titleShownToAnyone(i), row.toAnyone[i] == '1') << "kept title of " << i;
    EXPECT_EQ(rule.behindRefusal(i, id), row.behindRefusal[i] == '1') << "refusal before " << i;
  }
  EXPECT_FALSE(rule.titleShown(toc.size()));  // beyond the outline
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EntryVisibilityRows,
    ::testing::Values(
        // A locked entry's own title shows; what lies below it does not.
        Row{"NothingUnlocked", {}, {}, "1100011", "0000000", "1100011", "1100011", "0000000"},
        Row{"VaultUnlocked", {"N1"}, {}, "1111011", "0100001", "1111011", "1100011", "0000000"},
        // An inner lock stays shut when only the outer one is given.
        Row{"BothUnlocked", {"N1", "N3"}, {}, "1111111", "0101001", "1111111", "1100011", "0000000"},
        // Unlocking an inner entry alone opens nothing behind a shut outer one.
        Row{"InnerUnlockedAlone", {"N3"}, {}, "1100011", "0000000", "1100011", "1100011", "0000000"},
        Row{"DiaryUnlocked", {"N5"}, {}, "1100011", "0000010", "1100011", "1100011", "0000000"},
        // A refused outer lock shuts its whole branch for walks through the book.
        Row{"VaultRefused", {}, {"N1"}, "1100011", "0000000", "1100011", "1100011", "0111101"},
        Row{"ChamberRefusedInsideAnOpenVault", {"N1"}, {"N3"}, "1111011", "0100001", "1111011", "1100011", "0001100"},
        // A refusal after the password was given once in this run changes nothing.
        Row{"UnlockedThenRefused", {"N1"}, {"N1"}, "1111011", "0100001", "1111011", "1100011", "0000000"},
        Row{"DiaryRefused", {}, {"N5"}, "1100011", "0000000", "1100011", "1100011", "0000010"}),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The reader's index of the table gives the same answers as the records the tools use.
TEST(EntryVisibility, TheIndexOfATableAnswersAsItsRecords) {
  std::string text = std::string(12, '\n');
  for (const TocNode& node : Outline()) text += FormatTocEntry(node.data, node.depth) + "\n";
  const TocIndex index(text, 12);
  ASSERT_EQ(index.size(), Outline().size());
  EXPECT_EQ(index.lockedEntries(), (std::vector<std::uint32_t>{1, 3, 6}));
  std::vector<TocNode> records;  // as the tools read them: NoteIds with their blanks
  for (std::size_t i = 0; i < index.size(); ++i) records.push_back({index.record(i), index.parent(i), index.depth(i)});
  const std::string vault = records[1].data.NoteId, chamber = records[3].data.NoteId;
  BookUnlocks unlocks;
  unlocks.unlock(vault);
  unlocks.refuse(chamber);
  const EntryVisibility fromIndex(index, unlocks), fromRecords(records, {vault}, {chamber});
  EXPECT_EQ(fromIndex.sealedNotes().size(), 1u);
  for (std::size_t i = 0; i < index.size(); ++i) {
    const std::string id(index.entry(i).noteId());
    EXPECT_EQ(fromIndex.titleShown(i), fromRecords.titleShown(i)) << i;
    EXPECT_EQ(fromIndex.titleShownToAnyone(i), fromRecords.titleShownToAnyone(i)) << i;
    EXPECT_EQ(fromIndex.behindRefusal(i, id), fromRecords.behindRefusal(i, id)) << i;
  }
  EXPECT_EQ(fromIndex.sealedNotes(), fromRecords.sealedNotes());
}

// A note listed twice is sealed when one of its entries is: its text is not quoted under the
// entry that is open either.
TEST(EntryVisibility, ANoteListedInsideAndOutsideALockedBranchIsSealed) {
  std::vector<TocNode> toc = Outline();
  toc[4].data.NoteId = "N0";  // Deep shows the note of Open
  const EntryVisibility shut(toc, {"N1"});
  EXPECT_FALSE(shut.textShown("N0", false));
  EXPECT_TRUE(shut.titleShown(0));
  const EntryVisibility open(toc, {"N1", "N3"});
  EXPECT_TRUE(open.textShown("N0", false));
}

// The record of a run forgets everything when it is used for another book.
TEST(BookUnlocks, AnotherBookStartsWithNothing) {
  BookUnlocks unlocks;
  unlocks.useBook(1);
  unlocks.unlock("N1");
  unlocks.refuse("N5");
  const auto before = unlocks.version();
  unlocks.useBook(1);
  EXPECT_TRUE(unlocks.unlocked("N1"));
  EXPECT_TRUE(unlocks.refused("N5"));
  EXPECT_EQ(unlocks.version(), before);
  unlocks.useBook(2);
  EXPECT_FALSE(unlocks.unlocked("N1"));
  EXPECT_FALSE(unlocks.refused("N5"));
  EXPECT_NE(unlocks.version(), before);
  unlocks.refuse("N1");
  unlocks.unlock("N1");
  EXPECT_FALSE(unlocks.refused("N1"));  // given at last
}

// A table whose parent points forward (only a damaged one can) has no parent there.
TEST(EntryVisibility, AForwardParentCountsAsNone) {
  std::vector<TocNode> toc = Outline();
  toc[0].parent = 1;
  const EntryVisibility rule(toc, {});
  EXPECT_TRUE(rule.titleShown(0));
  EXPECT_FALSE(rule.titleShown(2));
}

}  // namespace
}  // namespace brenquil
