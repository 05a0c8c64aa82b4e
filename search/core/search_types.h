#pragma once

// What is searched and what a search answers, the same for the index and the scan.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "book/core/entry_visibility.h"

namespace brenquil {

// The texts of one note, UTF-8 (callers convert from the book's code page).
struct NoteText {
  std::string id;      // the NoteId
  std::string title;   // the entry's title in the table of contents
  std::string body;    // the note's text
  std::string popup;   // the text of its pop-up note; may be empty
  bool locked = false; // the note has its own password
};

// Bits of SearchHit::columns, in the order of the index's columns.
enum SearchColumn : unsigned { kColumnTitle = 1u << 0, kColumnBody = 1u << 1, kColumnPopup = 1u << 2 };

struct SearchHit {
  std::string noteId;
  unsigned columns = 0;     // SearchColumn bits: where the query matched
  std::uint64_t score = 0;  // hit_rank.h; higher is better
  bool operator==(const SearchHit&) const = default;
};

// What a search may show is what EntryVisibility allows: SearchOptionsFor fills these from it.
struct SearchOptions {
  std::size_t limit = 50;
  // Locked notes whose password was given in this session; every other locked note stays out
  // of hits and counts.
  std::set<std::string> unlocked;
  // Notes inside a locked branch that this session has not opened: out of hits and counts
  // whatever the note says.
  std::set<std::string> sealed;
};

inline SearchOptions SearchOptionsFor(const EntryVisibility& visibility, std::size_t limit) {
  SearchOptions options;
  options.limit = limit;
  options.unlocked.insert(visibility.unlockedIds().begin(), visibility.unlockedIds().end());
  options.sealed.insert(visibility.sealedNotes().begin(), visibility.sealedNotes().end());
  return options;
}

struct SearchResult {
  std::vector<SearchHit> hits;  // best first, at most limit
  std::size_t total = 0;        // every visible hit, also beyond limit
};

// True when the note may appear in results; `locked` as the note (or the index) says.
inline bool NoteVisible(bool locked, const std::string& id, const SearchOptions& options) {
  return NoteTextShown(options.sealed.count(id) != 0, locked, options.unlocked.count(id) != 0);
}

}  // namespace brenquil
