#include "search/core/search_index.h"

#include <cstring>
#include <string>

#include "search/core/fts5_functions.h"
#include "search/core/index_format.h"
#include "search/core/scan_search.h"
#include "search/core/search_error.h"

namespace brenquil {
namespace {

constexpr std::size_t kHeaderSize = 100;

std::uint32_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | b[at + i];
  return v;
}

[[noreturn]] void refuse(const std::string& why) { throw ESearchIndexError("search index: " + why); }

// The database header decides most refusals before SQLite sees a page: the kind of file, its
// version, and whether its size is the size the header states.
void checkHeader(const std::vector<std::uint8_t>& b) {
  if (b.size() < kHeaderSize || std::memcmp(b.data(), "SQLite format 3", 16) != 0) refuse("not an index");
  if (bigEndian(b, 68, 4) != kSearchIndexApplicationId) refuse("not an index");
  const std::uint32_t version = bigEndian(b, 60, 4);
  if (version > kSearchIndexVersion) refuse("made by a newer version (format " + std::to_string(version) + ")");
  if (version != kSearchIndexVersion) refuse("unknown format " + std::to_string(version));
  std::uint32_t pageSize = bigEndian(b, 16, 2);
  if (pageSize == 1) pageSize = 65536;
  const bool pageSizeOk = pageSize >= 512 && (pageSize & (pageSize - 1)) == 0;
  const bool rollbackJournal = b[18] == 1 && b[19] == 1;
  const bool pageCountValid = bigEndian(b, 92, 4) == bigEndian(b, 24, 4);
  const std::uint64_t pages = bigEndian(b, 28, 4);
  if (!pageSizeOk || !rollbackJournal || !pageCountValid || pages * pageSize != b.size()) refuse("damaged");
}

// type, name, table and statement of every schema entry, in one text.
std::string schemaText(sqlite3* db) {
  SqliteStmt stmt = Prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name");
  std::string out;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    for (int i = 0; i < 4; ++i) {
      const unsigned char* v = sqlite3_column_text(stmt.get(), i);
      out += v ? reinterpret_cast<const char*>(v) : "<null>";
      out += '\x1F';
    }
    out += '\n';
  }
  CheckSqlite(rc, db, "schema");
  return out;
}

const std::string& expectedSchema() {
  static const std::string schema = [] {
    SqliteDb db = OpenMemoryDb();
    RegisterFts5Functions(db.get());
    Exec(db.get(), std::string(SearchIndexSchema()).c_str());
    return schemaText(db.get());
  }();
  return schema;
}

// Nothing in the file may run code or change the connection: only our schema, read as data.
void harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  Exec(db, "PRAGMA cell_size_check=ON");
}

}  // namespace

SearchIndex::SearchIndex(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), db_(OpenMemoryDb()) {
  checkHeader(bytes_);
  sqlite3* db = db_.get();
  harden(db);
  RegisterFts5Functions(db);
  const auto size = static_cast<sqlite3_int64>(bytes_.size());
  CheckSqlite(sqlite3_deserialize(db, "main", bytes_.data(), size, size, SQLITE_DESERIALIZE_READONLY), db, "load");
  std::string schema;
  try {
    schema = schemaText(db);
  } catch (const ESearchIndexError&) {
    refuse("damaged");
  }
  if (schema != expectedSchema()) refuse("damaged (unexpected schema)");
  const std::string sql = "SELECT note.note_id, note.locked, " + std::string(kFts5ColumnsFunction) +
                          "(text), bm25(text, " + std::to_string(kTitleWeight) + ", " + std::to_string(kBodyWeight) +
                          ", " + std::to_string(kPopupWeight) +
                          ") AS r FROM text JOIN note ON note.id = text.rowid WHERE text MATCH ?1 ORDER BY r";
  search_ = Prepare(db, sql);
}

std::size_t SearchIndex::noteCount() const {
  SqliteStmt stmt = Prepare(db_.get(), "SELECT count(*) FROM note");
  CheckSqlite(sqlite3_step(stmt.get()), db_.get(), "count");
  return static_cast<std::size_t>(sqlite3_column_int64(stmt.get(), 0));
}

SearchResult SearchIndex::search(const Query& query, const SearchOptions& options) const {
  SearchResult result;
  const std::string expression = Fts5Expression(query);
  if (expression.empty()) return result;
  sqlite3* db = db_.get();
  sqlite3_stmt* stmt = search_.get();
  sqlite3_reset(stmt);
  CheckSqlite(sqlite3_bind_text64(stmt, 1, expression.data(), expression.size(), SQLITE_STATIC, SQLITE_UTF8), db,
              "bind");
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* id = sqlite3_column_text(stmt, 0);
    const std::string noteId = id ? reinterpret_cast<const char*>(id) : "";
    if (!NoteVisible(sqlite3_column_int(stmt, 1) != 0, noteId, options)) continue;
    ++result.total;
    if (result.hits.size() >= options.limit) continue;
    result.hits.push_back({noteId, static_cast<unsigned>(sqlite3_column_int(stmt, 2)), sqlite3_column_double(stmt, 3)});
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  CheckSqlite(rc, db, "search");
  return result;
}

}  // namespace brenquil
