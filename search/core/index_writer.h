#pragma once

// Builds the search index of a book in memory and hands it over as the bytes of the archive
// member kSearchIndexMember.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/core/search_types.h"
#include "search/core/sqlite_handle.h"

namespace brenquil {

class SearchIndexWriter {
 public:
  // An empty index. Throws Error (ErrorKind::SearchIndex) when SQLite cannot make one.
  SearchIndexWriter();

  // Adds one note; notes may come in any order, one at a time, so a builder in the background
  // can report progress between them. Locked notes are indexed with their flag; the reader
  // keeps them out of results. Throws Error (ErrorKind::SearchIndex).
  void add(const NoteText& note);

  std::size_t noteCount() const { return count_; }

  // Merges the index into its smallest form and returns the database bytes. The writer is
  // finished afterwards: add() and finish() throw. Throws Error (ErrorKind::SearchIndex).
  std::vector<std::uint8_t> finish();

 private:
  SqliteDb db_;
  SqliteStmt insertNote_, insertText_;
  std::size_t count_ = 0;
  bool finished_ = false;
};

}  // namespace brenquil
