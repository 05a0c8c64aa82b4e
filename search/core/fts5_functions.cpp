/*
 * Adapts the search tokenizer and ranking to SQLite's FTS5 extension API. fts5Api obtains the API
 * pointer through the SELECT fts5(?1) pointer binding and rejects a connection without FTS5. The
 * tokenizer feeds each token to FTS5's callback in query or document mode. The rank function
 * scores each matching row by its column weights, or returns -1 for rows the RankContext hides and
 * counts the others.
 */
#include "search/core/fts5_functions.h"

#include <algorithm>
#include <new>

#include "base/error.h"
#include "search/core/hit_rank.h"
#include "search/core/search_types.h"
#include "search/core/sqlite_handle.h"
#include "search/core/tokenizer.h"

namespace brenquil {
namespace {

// The tokenizer keeps no state; FTS5 still wants an object per table.
Fts5Tokenizer* theTokenizer() {
  // A single static object gives FTS5 a non-null handle for every table; nothing is stored in it.
  static char instance;
  return reinterpret_cast<Fts5Tokenizer*>(&instance);
}

int createTokenizer(void*, const char**, int nArg, Fts5Tokenizer** out) {
  *out = nullptr;
  // Any option in the table definition is rejected, and out stays null.
  if (nArg != 0) return SQLITE_ERROR;  // it takes no options
  *out = theTokenizer();
  return SQLITE_OK;
}

// The shared static instance is never freed.
void deleteTokenizer(Fts5Tokenizer*) {}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer*, void* ctx, int flags, const char* text, int size, TokenCallback onToken) {
  // A negative size, or a null text with a positive size, is refused before any view over it is
  // built.
  if (size < 0 || (size > 0 && text == nullptr)) return SQLITE_ERROR;
  const TokenizeMode mode = (flags & FTS5_TOKENIZE_QUERY) ? TokenizeMode::Query : TokenizeMode::Document;
  int rc = SQLITE_OK;
  try {
    ForEachToken(std::string_view(text, static_cast<std::size_t>(size)), mode, [&](const Token& t) {
      rc = onToken(ctx, 0, t.text.data(), static_cast<int>(t.text.size()), static_cast<int>(t.start),
                   static_cast<int>(t.end));
      // A non-OK code from FTS5 stops the walk, and that code is returned.
      return rc == SQLITE_OK;
    });
  } catch (const std::bad_alloc&) {
    // Running out of memory is the only exception turned into an SQLite code.
    return SQLITE_NOMEM;
  }
  return rc;
}

// The index's columns in schema order (index_format.cpp): body, title, pop-up.
struct ColumnRank {
  unsigned bit;
  std::uint64_t weight;
};
// The array position is the column number that xInst reports.
constexpr ColumnRank kColumns[] = {{kColumnBody, kBodyWeight}, {kColumnTitle, kTitleWeight}, {kColumnPopup, kPopupWeight}};

void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int nVal, sqlite3_value**) {
  if (nVal != 0) {
    sqlite3_result_error(ctx, "brenquil_rank takes no arguments", -1);
    return;
  }
  auto* context = static_cast<RankContext*>(api->xUserData(fts));
  // Hidden rowids must be sorted for this binary search. A hidden row scores -1 and is not counted
  // as visible.
  if (std::binary_search(context->hidden.begin(), context->hidden.end(), api->xRowid(fts))) {
    sqlite3_result_int64(ctx, -1);
    return;
  }
  int count = 0;
  int rc = api->xInstCount(fts, &count);
  std::uint64_t score = 0;
  unsigned columns = 0;
  // Every phrase instance adds its column's weight. For example, two body hits and one title hit
  // give 2*kBodyWeight + kTitleWeight, with the body and title bits set.
  for (int i = 0; rc == SQLITE_OK && i < count; ++i) {
    int phrase = 0, column = 0, offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    // An instance in an unexpected column is skipped rather than failing the row.
    if (rc != SQLITE_OK || column < 0 || column >= static_cast<int>(std::size(kColumns))) continue;
    columns |= kColumns[column].bit;
    score += kColumns[column].weight;
  }
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(ctx, rc);
    return;
  }
  // A row is counted only after its score was computed without error.
  ++context->visible;
  sqlite3_result_int64(ctx, RankKey(score, columns));
}

fts5_api* fts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  SqliteStmt stmt = Prepare(db, "SELECT fts5(?1)");
  // FTS5 writes its API pointer into `api` only for this exact pointer type name.
  sqlite3_bind_pointer(stmt.get(), 1, &api, "fts5_api_ptr", nullptr);
  CheckSqlite(sqlite3_step(stmt.get()), db, "fts5 api");
  // A null pointer means the connection has no FTS5 module.
  if (api == nullptr || api->iVersion < 2) throw Error(ErrorKind::SearchIndex, "SQLite was built without FTS5");
  return api;
}

}  // namespace

void RegisterFts5Tokenizer(sqlite3* db) {
  fts5_api* api = fts5Api(db);
  fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
  CheckSqlite(api->xCreateTokenizer(api, kFts5TokenizerName, nullptr, &tokenizer, nullptr), db, "tokenizer");
}

void RegisterFts5Rank(sqlite3* db, RankContext* context) {
  fts5_api* api = fts5Api(db);
  CheckSqlite(api->xCreateFunction(api, kFts5RankFunction, context, rank, nullptr), db, "rank function");
}

}  // namespace brenquil
