#pragma once

// What is searched and what a search answers, the same for the index and the scan.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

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

struct SearchOptions {
  std::size_t limit = 50;
  // Locked notes whose password was given in this session; every other locked note stays out
  // of hits and counts.
  std::set<std::string> unlocked;
};

struct SearchResult {
  std::vector<SearchHit> hits;  // best first, at most limit
  std::size_t total = 0;        // every visible hit, also beyond limit
};

// True when the note may appear in results.
inline bool NoteVisible(bool locked, const std::string& id, const SearchOptions& options) {
  return !locked || options.unlocked.count(id) != 0;
}

}  // namespace brenquil
