#include "search/core/fts5_functions.h"

#include <new>

#include "search/core/search_error.h"
#include "search/core/sqlite_handle.h"
#include "search/core/tokenizer.h"

namespace brenquil {
namespace {

// The tokenizer keeps no state; FTS5 still wants an object per table.
Fts5Tokenizer* theTokenizer() {
  static char instance;
  return reinterpret_cast<Fts5Tokenizer*>(&instance);
}

int createTokenizer(void*, const char**, int nArg, Fts5Tokenizer** out) {
  *out = nullptr;
  if (nArg != 0) return SQLITE_ERROR;  // it takes no options
  *out = theTokenizer();
  return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer*) {}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer*, void* ctx, int flags, const char* text, int size, TokenCallback onToken) {
  if (size < 0 || (size > 0 && text == nullptr)) return SQLITE_ERROR;
  const TokenizeMode mode = (flags & FTS5_TOKENIZE_QUERY) ? TokenizeMode::Query : TokenizeMode::Document;
  int rc = SQLITE_OK;
  try {
    ForEachToken(std::string_view(text, static_cast<std::size_t>(size)), mode, [&](const Token& t) {
      rc = onToken(ctx, 0, t.text.data(), static_cast<int>(t.text.size()), static_cast<int>(t.start),
                   static_cast<int>(t.end));
      return rc == SQLITE_OK;
    });
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return rc;
}

void hitColumns(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int nVal, sqlite3_value**) {
  if (nVal != 0) {
    sqlite3_result_error(ctx, "brenquil_columns takes no arguments", -1);
    return;
  }
  int count = 0;
  int rc = api->xInstCount(fts, &count);
  int mask = 0;
  for (int i = 0; rc == SQLITE_OK && i < count; ++i) {
    int phrase = 0, column = 0, offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc == SQLITE_OK && column >= 0 && column < 31) mask |= 1 << column;
  }
  if (rc != SQLITE_OK) sqlite3_result_error_code(ctx, rc);
  else sqlite3_result_int(ctx, mask);
}

fts5_api* fts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  SqliteStmt stmt = Prepare(db, "SELECT fts5(?1)");
  sqlite3_bind_pointer(stmt.get(), 1, &api, "fts5_api_ptr", nullptr);
  CheckSqlite(sqlite3_step(stmt.get()), db, "fts5 api");
  if (api == nullptr || api->iVersion < 2) throw ESearchIndexError("search index: SQLite was built without FTS5");
  return api;
}

}  // namespace

void RegisterFts5Functions(sqlite3* db) {
  fts5_api* api = fts5Api(db);
  fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
  CheckSqlite(api->xCreateTokenizer(api, kFts5TokenizerName, nullptr, &tokenizer, nullptr), db, "tokenizer");
  CheckSqlite(api->xCreateFunction(api, kFts5ColumnsFunction, nullptr, hitColumns, nullptr), db, "columns function");
}

}  // namespace brenquil
