#pragma once

// Owning handles for a SQLite connection and statement, and the error check every call uses.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace brenquil {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStmt = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// Throws Error (ErrorKind::SearchIndex) naming `what` and SQLite's message unless rc is SQLITE_OK (or
// SQLITE_ROW / SQLITE_DONE, which are not failures).
void CheckSqlite(int rc, sqlite3* db, std::string_view what);

// A new, empty in-memory database; throws Error (ErrorKind::SearchIndex) when SQLite cannot make one.
SqliteDb OpenMemoryDb();

// Prepares one statement; throws Error (ErrorKind::SearchIndex) on failure.
SqliteStmt Prepare(sqlite3* db, std::string_view sql);

// Runs statements that take no parameters and return no rows.
void Exec(sqlite3* db, const char* sql);

}  // namespace brenquil
