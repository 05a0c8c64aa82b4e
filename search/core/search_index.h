#pragma once

// A book's search index, loaded from the bytes of its archive member and searched in memory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/core/fts5_functions.h"
#include "search/core/index_bytes.h"
#include "search/core/query.h"
#include "search/core/search_types.h"
#include "search/core/sqlite_handle.h"

namespace brenquil {

class SearchIndex {
 public:
  // Takes the member's bytes and opens them read-only, without copying. Throws Error (ErrorKind::SearchIndex)
  // when they are not an index, are damaged (wrong size, foreign schema) or come from a newer
  // version; the message says which. Damage inside the pages may only show when a search reads
  // them: search() then throws the same error.
  explicit SearchIndex(IndexBytes bytes);
  // The same from bytes in a vector, which are copied once.
  explicit SearchIndex(const std::vector<std::uint8_t>& bytes);

  // Movable, not assignable: the connection must close before the bytes it reads go.
  SearchIndex(SearchIndex&&) noexcept = default;
  SearchIndex& operator=(SearchIndex&&) = delete;
  ~SearchIndex();

  std::size_t noteCount() const { return noteCount_; }

  // The NoteIds of the notes that have their own password, in the order of the book.
  std::vector<std::string> lockedNoteIds() const;
  // Whether the index has the note as locked: what its note said when the index was made.
  bool saysLocked(const std::string& noteId) const;

  // The visible hits of the query, ordered as hit_rank.h says. An empty query has no hits.
  // Notes NoteVisible hides (by the index's word on their lock) are neither returned nor
  // counted. One thread at a
  // time. Throws Error (ErrorKind::SearchIndex).
  SearchResult search(const Query& query, const SearchOptions& options);

 private:
  IndexBytes bytes_;                       // SQLite reads it until db_ is closed
  std::unique_ptr<RankContext> context_;   // brenquil_rank reads it until db_ is closed
  SqliteDb db_;
  SqliteStmt search_, noteId_;
  std::vector<std::pair<sqlite3_int64, std::string>> locked_;  // rowid and id of locked notes
  std::set<std::string, std::less<>> lockedIds_;
  // Every note's rowid by NoteId, read at the first search that has sealed notes to hide.
  std::map<std::string, sqlite3_int64, std::less<>> rowids_;
  bool rowidsRead_ = false;
  std::size_t noteCount_ = 0;
};

}  // namespace brenquil
