// Which hits a search keeps, for the reader and the tool alike: each row unlocks some entries
// and says which hits of one answer are kept and what the count becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/core/entry_visibility.h"
#include "book/core/toc_entry.h"
#include "book/core/toc_index.h"
#include "search/core/hit_policy.h"

namespace brenquil {
namespace {

// 0 Open
// 1 Vault (locked entry)
// 2   Inner
// 3   Chamber (locked entry)
// 4     Deep
// 5 Diary
// 6 Vault again: the note of entry 1 listed a second time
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

// What an index answers, best first: N9 is a note the outline no longer lists (a book changed
// by hand after its index was built); two more hits lie beyond the limit.
SearchResult Answer() {
  SearchResult result;
  for (const char* id : {"N4", "N0", "N9", "N2", "N1", "N5"}) result.hits.push_back({id, kColumnBody, 1});
  result.total = 8;
  return result;
}

struct Row {
  const char* name;
  std::vector<std::string> unlocked;
  std::vector<std::string> kept;  // in the answer's order
  std::size_t total;
};

class HitPolicyRows : public ::testing::TestWithParam<Row> {};

TEST_P(HitPolicyRows, KeepsTheHitsTheRuleShowsAndCountsOnlyThem) {
  const Row& row = GetParam();
  const std::vector<TocNode> toc = Outline();
  const EntryVisibility visibility(toc, {row.unlocked.begin(), row.unlocked.end()});
  SearchResult result = Answer();
  HitPolicy(toc).keep(result, visibility);
  std::vector<std::string> kept;
  for (const SearchHit& hit : result.hits) kept.push_back(hit.noteId);
  EXPECT_EQ(kept, row.kept);
  EXPECT_EQ(result.total, row.total);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HitPolicyRows,
    ::testing::Values(
        // A locked entry's own note is a hit under its title; nothing inside its branch is.
        Row{"NothingUnlocked", {}, {"N0", "N1", "N5"}, 5},
        Row{"VaultUnlocked", {"N1"}, {"N0", "N2", "N1", "N5"}, 6},
        Row{"BothUnlocked", {"N1", "N3"}, {"N4", "N0", "N2", "N1", "N5"}, 7},
        // The inner lock alone opens nothing behind the outer one.
        Row{"ChamberAlone", {"N3"}, {"N0", "N1", "N5"}, 5}),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// A note's hits are shown under its first entry, whether the outline is the reader's index of
// the table or the records the tool reads.
TEST(HitPolicy, ANoteIsFoundUnderItsFirstEntry) {
  std::string text = std::string(12, '\n');
  for (const TocNode& node : Outline()) text += FormatTocEntry(node.data, node.depth) + "\n";
  const TocIndex index(text, 12);
  std::vector<TocNode> records;
  for (std::size_t i = 0; i < index.size(); ++i) records.push_back({index.record(i), index.parent(i), index.depth(i)});
  const HitPolicy fromIndex(index), fromRecords(records);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& id = records[i].data.NoteId;
    const std::size_t first = id == records[1].data.NoteId ? 1 : i;
    EXPECT_EQ(fromIndex.entryOf(id), first) << i;
    EXPECT_EQ(fromRecords.entryOf(id), first) << i;
  }
  EXPECT_FALSE(fromIndex.entryOf("N9"));
  EXPECT_FALSE(fromRecords.entryOf("N9"));
}

}  // namespace
}  // namespace brenquil
