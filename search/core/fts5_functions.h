#pragma once

// Our tokenizer and our ranking function, registered with a SQLite connection through the FTS5
// API.
#include <sqlite3.h>

#include <cstddef>
#include <vector>

namespace brenquil {

// The names an index's schema and queries refer to.
inline constexpr char kFts5TokenizerName[] = "brenquil";
inline constexpr char kFts5RankFunction[] = "brenquil_rank";

// Registers the tokenizer (tokenizer.h; query mode when FTS5 tokenizes a MATCH expression).
// Throws Error (ErrorKind::SearchIndex) when the connection has no FTS5.
void RegisterFts5Tokenizer(sqlite3* db);

// What brenquil_rank reads and counts during one search.
struct RankContext {
  std::vector<sqlite3_int64> hidden;  // rowids of notes that must not be seen, sorted
  std::size_t visible = 0;            // rows ranked that are not hidden
};

// Registers brenquil_rank(table): the RankKey (hit_rank.h) of the current row, or -1 for a
// hidden row. It sees every matching row once, so it also counts the visible ones. The context
// must outlive the connection.
void RegisterFts5Rank(sqlite3* db, RankContext* context);

}  // namespace brenquil
