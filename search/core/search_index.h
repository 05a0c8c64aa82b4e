#pragma once

// A book's search index, loaded from the bytes of its archive member and searched in memory.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/core/query.h"
#include "search/core/search_types.h"
#include "search/core/sqlite_handle.h"

namespace brenquil {

class SearchIndex {
 public:
  // Takes the member's bytes and opens them read-only, without copying. Throws ESearchIndexError
  // when they are not an index, are damaged (wrong size, foreign schema) or come from a newer
  // version; the message says which. Damage inside the pages may only show when a search reads
  // them: search() then throws the same error.
  explicit SearchIndex(std::vector<std::uint8_t> bytes);

  SearchIndex(SearchIndex&&) noexcept = default;
  SearchIndex& operator=(SearchIndex&&) noexcept = default;

  std::size_t noteCount() const;

  // The visible hits of the query, best first (BM25, a title match counting most). An empty
  // query has no hits. Locked notes not in options.unlocked are neither returned nor counted.
  // One thread at a time. Throws ESearchIndexError.
  SearchResult search(const Query& query, const SearchOptions& options) const;

 private:
  std::vector<std::uint8_t> bytes_;  // declared first: SQLite reads it until db_ is closed
  SqliteDb db_;
  SqliteStmt search_;
};

}  // namespace brenquil
