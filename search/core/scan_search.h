#pragma once

// Search without an index: the notes' texts are tokenized as they are read. For books that have
// no index (yet); it answers the same hits as the index for the same notes.
#include <optional>
#include <vector>

#include "search/core/query.h"
#include "search/core/search_types.h"
#include "search/core/text_matcher.h"

namespace brenquil {

// One note against the query: a hit when every phrase matches in one of its columns, scored as
// hit_rank.h says. Locked notes are not tested here: the caller skips those it may not show.
std::optional<SearchHit> MatchNote(TextMatcher& matcher, const NoteText& note);

// Every visible note against the query, for a caller that holds all texts in memory; ordered
// as the index orders them.
SearchResult ScanNotes(const std::vector<NoteText>& notes, const Query& query, const SearchOptions& options);

// Incremental form for a caller that reads notes one at a time (and can show progress): add
// each note, then take the result.
class ScanSearch {
 public:
  ScanSearch(Query query, SearchOptions options);
  void add(const NoteText& note);
  SearchResult result() const;

 private:
  TextMatcher matcher_;
  SearchOptions options_;
  std::vector<SearchHit> hits_;
};

}  // namespace brenquil
