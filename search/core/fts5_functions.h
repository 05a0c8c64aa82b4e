#pragma once

// Our tokenizer and our auxiliary function, registered with a SQLite connection through the
// FTS5 API.
#include <sqlite3.h>

namespace brenquil {

// The names an index's schema refers to.
inline constexpr char kFts5TokenizerName[] = "brenquil";
inline constexpr char kFts5ColumnsFunction[] = "brenquil_columns";

// Registers the tokenizer (tokenizer.h; query mode when FTS5 tokenizes a MATCH expression) and
// brenquil_columns(table), which gives the bit mask of the columns holding a match of the
// current row (bit i for column i). Throws ESearchIndexError when the connection has no FTS5.
void RegisterFts5Functions(sqlite3* db);

}  // namespace brenquil
