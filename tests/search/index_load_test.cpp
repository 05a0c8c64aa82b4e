// Loading an index from a book: bytes that are not ours, damaged or from a newer version are
// refused with a clear error, so that the reader can fall back to the scan.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "search/core/index_format.h"
#include "search/core/search_index.h"
#include "search/core/sqlite_handle.h"
#include "tests/search/search_fixture.h"

namespace brenquil {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& GoodIndex() {
  static const Bytes bytes = test::BuildIndex(test::FixtureNotes());
  return bytes;
}

void PutBigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
}

// A database with our header marks, made by `sql` instead of the index writer.
Bytes ForeignDatabase(const std::string& sql) {
  SqliteDb db = OpenMemoryDb();
  Exec(db.get(), ("PRAGMA application_id=" + std::to_string(kSearchIndexApplicationId) +
                  "; PRAGMA user_version=" + std::to_string(kSearchIndexVersion) + ";" + sql)
                     .c_str());
  sqlite3_int64 size = 0;
  unsigned char* data = sqlite3_serialize(db.get(), "main", &size, 0);
  Bytes bytes(data, data + size);
  sqlite3_free(data);
  return bytes;
}

std::string LoadError(Bytes bytes) {
  try {
    SearchIndex index(std::move(bytes));
    return "loaded";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::SearchIndex);
    return e.what();
  }
}

struct Refusal {
  const char* name;
  std::function<void(Bytes&)> change;
  const char* error;
};
void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

class IndexRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(IndexRefused, WithAClearError) {
  Bytes bytes = GoodIndex();
  GetParam().change(bytes);
  EXPECT_EQ(LoadError(std::move(bytes)), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IndexRefused,
    ::testing::Values(
        Refusal{"Empty", [](Bytes& b) { b.clear(); }, "search index: not an index"},
        Refusal{"ShorterThanAHeader", [](Bytes& b) { b.resize(99); }, "search index: not an index"},
        Refusal{"NotADatabase", [](Bytes& b) { b[0] = 'X'; }, "search index: not an index"},
        Refusal{"OtherApplication", [](Bytes& b) { PutBigEndian(b, 68, 0); }, "search index: not an index"},
        Refusal{"FutureVersion", [](Bytes& b) { PutBigEndian(b, 60, kSearchIndexVersion + 1); },
                "search index: made by a newer version (format 2)"},
        Refusal{"VersionZero", [](Bytes& b) { PutBigEndian(b, 60, 0); }, "search index: unknown format 0"},
        Refusal{"LastPageMissing", [](Bytes& b) { b.resize(b.size() - 4096); }, "search index: damaged"},
        Refusal{"BytesAppended", [](Bytes& b) { b.push_back(0); }, "search index: damaged"},
        Refusal{"PageCountTooLarge", [](Bytes& b) { PutBigEndian(b, 28, 1000); }, "search index: damaged"},
        Refusal{"PageSizeNotAPowerOfTwo", [](Bytes& b) { b[16] = 0x30, b[17] = 0x01; }, "search index: damaged"},
        Refusal{"WriteAheadLog", [](Bytes& b) { b[18] = 2, b[19] = 2; }, "search index: damaged"},
        Refusal{"ForeignSchema", [](Bytes& b) { b = ForeignDatabase("CREATE TABLE note(x);"); },
                "search index: damaged (unexpected schema)"},
        Refusal{"OurSchemaAndAView",
                [](Bytes& b) {
                  b = ForeignDatabase("CREATE TABLE note(id INTEGER PRIMARY KEY, note_id TEXT NOT NULL, locked "
                                      "INTEGER NOT NULL); CREATE VIEW v AS SELECT 1;");
                },
                "search index: damaged (unexpected schema)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every cut of the file is refused when it loads; its header states the whole size.
TEST(IndexDamage, EveryTruncationIsRefused) {
  const Bytes& good = GoodIndex();
  for (std::size_t length = 0; length < good.size(); length += 97) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(LoadError(std::move(cut)), "loaded") << "length " << length;
  }
}

// Damage inside the pages: loading or searching may refuse, or a search may answer from what
// it still reads, but nothing else happens (run with the sanitizers to see memory faults).
TEST(IndexDamage, FlippedBytesFailCleanly) {
  const Bytes& good = GoodIndex();
  const std::vector<NoteText> notes = test::FixtureNotes();
  for (std::size_t at = 100; at < good.size(); at += 61) {
    Bytes bytes = good;
    bytes[at] ^= 0x5A;
    try {
      SearchIndex index(std::move(bytes));
      for (const char* q : {"平方", "方", "quick", "\"brown fox\""}) {
        const SearchResult r = index.search(ParseQuery(q), {});
        EXPECT_LE(r.hits.size(), r.total) << "byte " << at;
      }
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::SearchIndex) << "byte " << at;
    }
  }
}

TEST(IndexLoad, KeepsWorkingAfterAQueryFullOfSql) {
  SearchIndex index(GoodIndex());
  index.search(ParseQuery("x'); DROP TABLE note; --"), {});
  EXPECT_EQ(index.noteCount(), test::FixtureNotes().size());
  EXPECT_EQ(index.search(ParseQuery("平方根"), {}).total, 1u);
}

}  // namespace
}  // namespace brenquil
