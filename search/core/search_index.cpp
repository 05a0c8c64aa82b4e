/*
 * Opens a book's index bytes as a read-only in-memory SQLite database and answers queries through
 * FTS5. The constructor checks the header first and hardens the connection. It registers the
 * tokenizer and the rank function, which is bound to context_, and then deserializes the bytes. It
 * compares the schema with one built fresh and caches the note count, the locked notes and two
 * prepared statements. search() fills context_->hidden before stepping the rank statement, reads
 * the total back from context_->visible, and then turns each rowid into a NoteId.
 */
#include "search/core/search_index.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "search/core/hit_rank.h"
#include "search/core/index_format.h"

namespace brenquil {
namespace {

// A SQLite database header is 100 bytes.
constexpr std::size_t kHeaderSize = 100;

// Reads width bytes at at as one big-endian number; for example, 0x10 0x00 with width 2 gives
// 4096. Callers keep at + width within the header.
std::uint32_t bigEndian(std::string_view b, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

[[noreturn]] void refuse(const std::string& why) { throw Error(ErrorKind::SearchIndex, why); }

// A SQLite failure while the index is opened: the pages it read are damaged.
[[noreturn]] void refuseDamaged(const Error& e) { refuse("damaged (" + e.message() + ")"); }

// The database header decides most refusals before SQLite reads a page: the kind of file, its
// version, and whether its size is the size the header states.
void checkHeader(std::string_view b) {
  // Compares 16 bytes, which are the 15 letters and their terminating NUL.
  if (b.size() < kHeaderSize || std::memcmp(b.data(), "SQLite format 3", 16) != 0) refuse("not an index");
  // Offset 68 of the header is SQLite's application id.
  if (bigEndian(b, 68, 4) != kSearchIndexApplicationId) refuse("not an index");
  // Offset 60, the user version, holds the index format. A newer format gets its own message
  // before the generic refusal.
  const std::uint32_t version = bigEndian(b, 60, 4);
  if (version > kSearchIndexVersion) refuse("made by a newer version (format " + std::to_string(version) + ")");
  if (version != kSearchIndexVersion) refuse("unknown format " + std::to_string(version));
  // Offset 16 is the page size, where the value 1 encodes 65536.
  std::uint32_t pageSize = bigEndian(b, 16, 2);
  if (pageSize == 1) pageSize = 65536;
  // The page size must be a power of two of at least 512; x & (x - 1) is zero only for powers of
  // two.
  const bool pageSizeOk = pageSize >= 512 && (pageSize & (pageSize - 1)) == 0;
  // Write and read versions of 1 mean a rollback journal rather than WAL.
  const bool rollbackJournal = b[18] == 1 && b[19] == 1;
  // The page count at offset 28 holds only while the version-valid-for number at 92 equals the
  // change counter at 24.
  const bool pageCountValid = bigEndian(b, 92, 4) == bigEndian(b, 24, 4);
  const std::uint64_t pages = bigEndian(b, 28, 4);
  // pages is 64-bit, so the product cannot wrap. For example, 3 pages of 4096 bytes must be
  // exactly 12288 bytes.
  if (!pageSizeOk || !rollbackJournal || !pageCountValid || pages * pageSize != b.size()) refuse("damaged");
}

// type, name, table and statement of every schema entry, in one text.
std::string schemaText(sqlite3* db) {
  // The ORDER BY makes the text independent of storage order. Fields end in 0x1F and rows in a
  // newline.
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
  // Built once, from an empty database given the same tokenizer, so that the FTS5 shadow tables
  // come out as they do in a real index. The tokenizer must be registered before Exec because the
  // schema names it.
  static const std::string schema = [] {
    SqliteDb db = OpenMemoryDb();
    RegisterFts5Tokenizer(db.get());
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
  // SQLite then checks cell sizes as it reads each page, so damaged b-tree pages fail as errors.
  Exec(db, "PRAGMA cell_size_check=ON");
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* v = sqlite3_column_text(stmt, column);
  return v ? reinterpret_cast<const char*>(v) : "";
}

}  // namespace

SearchIndex::SearchIndex(const std::vector<std::uint8_t>& bytes)
    : SearchIndex(IndexBytes::CopyOf(bytes.data(), bytes.size())) {}

// bytes_ and context_ are declared before db_, so they are destroyed after the connection that
// reads them.
SearchIndex::SearchIndex(IndexBytes bytes)
    : bytes_(std::move(bytes)), context_(std::make_unique<RankContext>()), db_(OpenMemoryDb()) {
  // This check runs before deserializing, so bytes that are not an index never reach SQLite.
  checkHeader(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
  sqlite3* db = db_.get();
  harden(db);
  RegisterFts5Tokenizer(db);
  // The rank function keeps a raw pointer. Holding RankContext in a unique_ptr keeps that address
  // stable when SearchIndex moves.
  RegisterFts5Rank(db, context_.get());
  const auto size = static_cast<sqlite3_int64>(bytes_.size());
  // The buffer size equals the data size and no free-on-close flag is passed, so SQLite reads
  // bytes_ in place and does not own it.
  CheckSqlite(sqlite3_deserialize(db, "main", bytes_.data(), size, size, SQLITE_DESERIALIZE_READONLY), db, "load");
  // Pages are read where they lie instead of being copied into SQLite's page cache.
  Exec(db, ("PRAGMA mmap_size=" + std::to_string(size)).c_str());
  std::string schema;
  try {
    schema = schemaText(db);
  } catch (const Error& e) {
    refuseDamaged(e);
  }
  // Compared as exact text, so any extra table, index or changed SQL is refused.
  if (schema != expectedSchema()) refuse("damaged (unexpected schema)");
  try {
    SqliteStmt count = Prepare(db, "SELECT count(*) FROM note");
    CheckSqlite(sqlite3_step(count.get()), db, "count");
    noteCount_ = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
    // ORDER BY id keeps locked_ in rowid order, which lets search() push hidden rowids already
    // sorted.
    SqliteStmt locked = Prepare(db, "SELECT id, note_id FROM note WHERE locked != 0 ORDER BY id");
    int rc;
    while ((rc = sqlite3_step(locked.get())) == SQLITE_ROW) {
      locked_.emplace_back(sqlite3_column_int64(locked.get(), 0), columnText(locked.get(), 1));
      lockedIds_.insert(locked_.back().second);
    }
    CheckSqlite(rc, db, "locked notes");
    // Preparing reads the index's configuration pages: damage there shows here.
    search_ = Prepare(db, "SELECT rowid, " + std::string(kFts5RankFunction) +
                              "(text) AS k FROM text WHERE text MATCH ?1 ORDER BY k DESC, rowid LIMIT ?2");
    noteId_ = Prepare(db, "SELECT note_id FROM note WHERE id = ?1");
  } catch (const Error& e) {
    refuseDamaged(e);
  }
}

SearchIndex::~SearchIndex() = default;

std::vector<std::string> SearchIndex::lockedNoteIds() const {
  std::vector<std::string> ids;
  ids.reserve(locked_.size());
  for (const auto& entry : locked_) ids.push_back(entry.second);
  return ids;
}

bool SearchIndex::saysLocked(const std::string& noteId) const { return lockedIds_.count(noteId) != 0; }

SearchResult SearchIndex::search(const Query& query, const SearchOptions& options) {
  SearchResult result;
  const std::string expression = Fts5Expression(query);
  // An empty expression gives no hits and a total of 0, and it never reaches SQLite.
  if (expression.empty()) return result;
  sqlite3* db = db_.get();
  // hidden is rebuilt on each search from the locked notes this session may not show.
  context_->hidden.clear();
  for (const auto& [rowid, id] : locked_)
    if (!NoteVisible(true, id, options)) context_->hidden.push_back(rowid);  // locked_ is sorted
  // Sealed ids are found through a map that is read on first need; ids absent from the index are
  // skipped. Sort and unique are needed because a sealed note may already be hidden as locked, and
  // the appended rowids break the order.
  if (!options.sealed.empty()) {
    if (!rowidsRead_) {
      SqliteStmt all = Prepare(db, "SELECT id, note_id FROM note");
      int rc;
      while ((rc = sqlite3_step(all.get())) == SQLITE_ROW)
        rowids_.emplace(columnText(all.get(), 1), sqlite3_column_int64(all.get(), 0));
      CheckSqlite(rc, db, "notes");
      rowidsRead_ = true;
    }
    for (const std::string& id : options.sealed)
      if (const auto at = rowids_.find(id); at != rowids_.end()) context_->hidden.push_back(at->second);
    std::sort(context_->hidden.begin(), context_->hidden.end());
    context_->hidden.erase(std::unique(context_->hidden.begin(), context_->hidden.end()), context_->hidden.end());
  }
  context_->visible = 0;

  // Hidden rows rank last (-1); a limit of at least one keeps SQLite ranking every row, which
  // is what counts them.
  sqlite3_stmt* stmt = search_.get();
  // SQLITE_STATIC requires expression to outlive the binding; the reset and clear below happen
  // before it goes out of scope.
  CheckSqlite(sqlite3_bind_text64(stmt, 1, expression.data(), expression.size(), SQLITE_STATIC, SQLITE_UTF8), db,
              "bind");
  // A limit of 0 binds 1, so every row is still ranked and counted, but ranked stays empty.
  CheckSqlite(sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(std::max<std::size_t>(options.limit, 1))), db,
              "bind");
  std::vector<std::pair<sqlite3_int64, std::int64_t>> ranked;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const std::int64_t key = sqlite3_column_int64(stmt, 1);
    // A negative key marks a hidden row.
    if (key >= 0 && ranked.size() < options.limit) ranked.emplace_back(sqlite3_column_int64(stmt, 0), key);
  }
  // The statement is reset before the check, so it can be reused even after a failed step throws.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  CheckSqlite(rc, db, "search");
  result.total = context_->visible;

  sqlite3_stmt* lookup = noteId_.get();
  for (const auto& [rowid, key] : ranked) {
    sqlite3_bind_int64(lookup, 1, rowid);
    rc = sqlite3_step(lookup);
    std::string id = rc == SQLITE_ROW ? columnText(lookup, 0) : std::string();
    // The lookup is reset before any refusal, so it stays usable for the next search.
    sqlite3_reset(lookup);
    if (rc != SQLITE_ROW) refuse("damaged (a hit without its note)");
    // The rank key holds both the column bits and the score.
    result.hits.push_back({std::move(id), RankKeyColumns(key), RankKeyScore(key)});
  }
  return result;
}

}  // namespace brenquil
