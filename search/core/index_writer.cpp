/*
 * Builds the index in an in-memory SQLite database. The constructor registers the tokenizer,
 * writes the header's application id and format version, creates the schema, opens one transaction
 * and prepares the two inserts. add() writes a note row and its full-text row under the same
 * rowid, counting up from 1. finish() commits, merges and vacuums, then copies the serialized
 * database into a byte vector; after that, add and finish throw.
 */
#include "search/core/index_writer.h"

#include <string>

#include "base/error.h"
#include "search/core/fts5_functions.h"
#include "search/core/index_format.h"

namespace brenquil {
namespace {

void bindText(sqlite3* db, sqlite3_stmt* stmt, int index, const std::string& text) {
  // SQLITE_STATIC: SQLite does not copy the text, so the string must outlive the step; run() steps
  // and clears the bindings before add returns.
  CheckSqlite(sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8), db, "bind");
}

void run(sqlite3* db, sqlite3_stmt* stmt) {
  CheckSqlite(sqlite3_step(stmt), db, "add note");
  // Reset and cleared so the statement can be reused for the next note.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
}

}  // namespace

SearchIndexWriter::SearchIndexWriter() : db_(OpenMemoryDb()) {
  sqlite3* db = db_.get();
  RegisterFts5Tokenizer(db);
  // No journal and no syncing: the database lives only in memory and leaves it only as serialized
  // bytes.
  const std::string pragmas = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=" +
                              std::to_string(kSearchIndexApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kSearchIndexVersion) + ";";
  Exec(db, pragmas.c_str());
  Exec(db, std::string(SearchIndexSchema()).c_str());
  // One transaction around every add; finish() commits it.
  Exec(db, "BEGIN");
  insertNote_ = Prepare(db, "INSERT INTO note(id, note_id, locked) VALUES(?1, ?2, ?3)");
  // Columns are named because the table's order is body, title, popup.
  insertText_ = Prepare(db, "INSERT INTO text(rowid, title, body, popup) VALUES(?1, ?2, ?3, ?4)");
}

void SearchIndexWriter::add(const NoteText& note) {
  if (finished_) throw Error(ErrorKind::SearchIndex, "the index is already finished");
  sqlite3* db = db_.get();
  // The third note gets rowid 3 in both tables, which ties its note row to its texts.
  const auto rowid = static_cast<sqlite3_int64>(count_ + 1);
  sqlite3_stmt* n = insertNote_.get();
  CheckSqlite(sqlite3_bind_int64(n, 1, rowid), db, "bind");
  bindText(db, n, 2, note.id);
  CheckSqlite(sqlite3_bind_int(n, 3, note.locked ? 1 : 0), db, "bind");
  run(db, n);
  sqlite3_stmt* t = insertText_.get();
  CheckSqlite(sqlite3_bind_int64(t, 1, rowid), db, "bind");
  bindText(db, t, 2, note.title);
  bindText(db, t, 3, note.body);
  bindText(db, t, 4, note.popup);
  run(db, t);
  ++count_;
}

std::vector<std::uint8_t> SearchIndexWriter::finish() {
  if (finished_) throw Error(ErrorKind::SearchIndex, "the index is already finished");
  finished_ = true;
  sqlite3* db = db_.get();
  // The statements are released before the transaction ends, since no more notes come.
  insertNote_.reset();
  insertText_.reset();
  Exec(db, "COMMIT");
  // One merged segment, then no free pages: the smallest file FTS5 can make.
  Exec(db, "INSERT INTO text(text) VALUES('optimize')");
  Exec(db, "VACUUM");
  sqlite3_int64 size = 0;
  // With flags 0 SQLite returns its own copy, which must be freed with sqlite3_free, so it is
  // copied into the vector first.
  unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
  if (data == nullptr) throw Error(ErrorKind::SearchIndex, "out of memory while serializing");
  std::vector<std::uint8_t> bytes(data, data + size);
  sqlite3_free(data);
  return bytes;
}

}  // namespace brenquil
