/*
 * Wraps SQLite calls. CheckSqlite turns a failing code into an Error of kind SearchIndex with
 * SQLite's message. The helpers wrap each raw handle in its owning pointer before checking, so a
 * throw still closes or finalizes it.
 */
#include "search/core/sqlite_handle.h"

#include "base/error.h"

namespace brenquil {

void CheckSqlite(int rc, sqlite3* db, std::string_view what) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  std::string message = std::string(what) + ": ";
  // Without a connection, the message comes from the code alone.
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw Error(ErrorKind::SearchIndex, message);
}

SqliteDb OpenMemoryDb() {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Wrapped first because sqlite3_open_v2 may return a handle even when it fails.
  SqliteDb db(raw);
  CheckSqlite(rc, db.get(), "open");
  sqlite3_extended_result_codes(db.get(), 1);
  return db;
}

SqliteStmt Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  SqliteStmt stmt(raw);
  CheckSqlite(rc, db, "prepare");
  return stmt;
}

void Exec(sqlite3* db, const char* sql) { CheckSqlite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, "exec"); }

}  // namespace brenquil
