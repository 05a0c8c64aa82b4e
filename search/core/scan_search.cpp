/*
 * Matches a query against notes held as plain text, with no index. MatchNote runs one TextMatcher
 * over a note's title, body and pop-up text. ScanSearch drops the notes NoteVisible hides, keeps
 * each hit, and ranks and cuts the hits in result(). ScanNotes is add() over a vector, then
 * result().
 */
#include "search/core/scan_search.h"

#include <algorithm>

#include "search/core/hit_rank.h"

namespace brenquil {

std::optional<SearchHit> MatchNote(TextMatcher& matcher, const NoteText& note) {
  const Query& query = matcher.query();
  if (query.empty()) return std::nullopt;
  const struct {
    const std::string& text;
    unsigned bit;
    std::uint64_t weight;
  } columns[] = {{note.title, kColumnTitle, kTitleWeight},
                 {note.body, kColumnBody, kBodyWeight},
                 {note.popup, kColumnPopup, kPopupWeight}};
  // All three columns share this vector, so one phrase in the title and another in the body still
  // make a hit.
  std::vector<bool> found(query.phrases.size(), false);
  SearchHit hit;
  for (const auto& c : columns) {
    const std::size_t count = matcher.mark(c.text, found);
    if (count == 0) continue;
    hit.columns |= c.bit;
    // For example, two matches in the body add 2 × kBodyWeight.
    hit.score += c.weight * count;
  }
  // Any phrase left unmatched in every column means the note is no hit.
  if (std::find(found.begin(), found.end(), false) != found.end()) return std::nullopt;
  hit.noteId = note.id;
  return hit;
}

ScanSearch::ScanSearch(Query query, SearchOptions options) : matcher_(std::move(query)), options_(std::move(options)) {}

void ScanSearch::add(const NoteText& note) {
  if (!NoteVisible(note.locked, note.id, options_)) return;
  if (auto hit = MatchNote(matcher_, note)) hits_.push_back(std::move(*hit));
}

SearchResult ScanSearch::result() const {
  SearchResult result;
  // total is counted before the limit cuts the list.
  result.total = hits_.size();
  result.hits = hits_;
  // stable_sort keeps add() order among hits with equal rank keys.
  std::stable_sort(result.hits.begin(), result.hits.end(), [](const SearchHit& a, const SearchHit& b) {
    return RankKey(a.score, a.columns) > RankKey(b.score, b.columns);
  });
  if (result.hits.size() > options_.limit) result.hits.resize(options_.limit);
  return result;
}

SearchResult ScanNotes(const std::vector<NoteText>& notes, const Query& query, const SearchOptions& options) {
  ScanSearch scan(query, options);
  for (const NoteText& note : notes) scan.add(note);
  return scan.result();
}

}  // namespace brenquil
