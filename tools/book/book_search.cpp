/*
 * Searches a book's notes for a query, with the book's search index when it loads and survives the
 * search, otherwise by reading every note the outline lists and scanning its text. SearchBook
 * loads the index, tries Searcher::withIndex, and on an ESearchIndexError falls back to
 * Searcher::byScan with the reason. Searcher keeps one search's state: each note id's first
 * outline entry and the counts of locked and unreadable notes left out, which tell reports after
 * either path. The notice is called on the scan path whatever happens, so it must hold a target.
 */
#include "tools/book/book_search.h"

#include <algorithm>
#include <optional>

#include "search/core/book_notes.h"
#include "search/core/index_member.h"
#include "search/core/scan_search.h"
#include "search/core/search_error.h"
#include "search/core/search_index.h"

namespace brenquil::tool {
namespace {

// True when any given password matches the note's; an empty list opens nothing.
bool opens(const BookNote& note, const std::vector<std::string>& passwords) {
  return std::any_of(passwords.begin(), passwords.end(),
                     [&](const std::string& typed) { return NotePasswordMatches(note, typed); });
}

// An index error for a notice: the reason without the error's own prefix.
std::string indexProblem(const std::exception& e) {
  std::string why = e.what();
  // 14 is the length of "search index: ", removed only when the reason starts with it, e.g.
  // "search index: truncated" becomes "truncated".
  if (why.starts_with("search index: ")) why.erase(0, 14);
  return "the book's search index cannot be used (" + why + ")";
}

// The book's index, or nothing with the reason why not.
std::optional<SearchIndex> loadIndex(TArchiver& book, std::string& whyNot) {
  // A book without the member is not an error: the reason is recorded and the caller scans
  // instead.
  if (!HasSearchIndexMember(book)) {
    whyNot = "the book has no search index";
    return std::nullopt;
  }
  try {
    // Any exception while the member is read becomes a reason here; errors raised later by the
    // search itself are caught in SearchBook.
    return std::optional<SearchIndex>(std::in_place, ReadSearchIndexMember(book));
  } catch (const std::exception& e) {
    whyNot = indexProblem(e);
  }
  return std::nullopt;
}

// One search's state; toc_ and passwords_ are references, so the outline and password list must
// outlive it.
class Searcher {
 public:
  Searcher(TArchiver& book, const std::vector<TocNode>& toc, const std::vector<std::string>& passwords)
      : book_(book), toc_(toc), passwords_(passwords), first_(FirstEntries(toc)) {}

  // Throws ESearchIndexError when the index fails while it is read.
  SearchResult withIndex(SearchIndex& index, const Query& query, std::size_t limit) {
    SearchOptions options;
    options.limit = limit;
    // Reset so that a search started again after a failed index search does not count the same
    // notes twice.
    closed_ = 0;
    // Only notes the index lists as locked need a password; each one in the outline is either
    // passed to the search as unlocked or counted as closed.
    for (const std::string& id : index.lockedNoteIds()) {
      const auto entry = first_.find(id);
      if (entry == first_.end()) continue;  // not in the outline: never shown anyway
      if (unlocks(toc_[entry->second].data)) options.unlocked.insert(id);
      else ++closed_;
    }
    // A hit whose note the outline does not list cannot be shown; a book changed by hand.
    SearchResult result = index.search(query, options);
    // Removing hits also lowers total by their number: a total of 10 with 2 hits outside the
    // outline becomes 8.
    const auto outside = std::remove_if(result.hits.begin(), result.hits.end(),
                                        [&](const SearchHit& hit) { return !first_.count(hit.noteId); });
    result.total -= static_cast<std::size_t>(result.hits.end() - outside);
    result.hits.erase(outside, result.hits.end());
    return result;
  }

  SearchResult byScan(const Query& query, std::size_t limit) {
    SearchOptions options;
    options.limit = limit;
    ScanSearch scan(query, options);
    closed_ = 0;
    // Notes are visited by their first entry's position, not by id, so the scan's ties follow the
    // outline.
    for (const auto& [id, entry] : ordered()) {
      BookNote note;
      try {
        note = ReadBookNote(book_, toc_[entry].data);
      } catch (const std::exception&) {
        ++unreadable_;
        continue;
      }
      // A locked note takes part only when a given password opens it; otherwise it is counted as
      // closed and skipped.
      if (note.text.locked) {
        if (!opens(note, passwords_)) {
          ++closed_;
          continue;
        }
        note.text.locked = false;  // its password was given: it takes part like any other
      }
      scan.add(note.text);
    }
    return scan.result();
  }

  // unreadable_ only grows in byScan, so after an index search only locked notes are reported.
  void tell(const SearchNotice& notice) const {
    if (unreadable_ > 0)
      notice(unreadable_ == 1 ? std::string("1 note could not be read and was left out")
                                         : std::to_string(unreadable_) + " notes could not be read and were left out");
    if (closed_ > 0)
      notice(closed_ == 1
                            ? std::string("1 locked note was left out; --password with its password searches it")
                            : std::to_string(closed_) +
                                  " locked notes were left out; --password with their passwords searches them");
  }

 private:
  // Only the note's settings are read; a note that cannot be read counts as not opened, and so as
  // closed.
  bool unlocks(const NoteNodeData& entry) {
    if (passwords_.empty()) return false;
    try {
      return opens(ReadBookNote(book_, entry, NoteParts::Settings), passwords_);
    } catch (const std::exception&) {
      return false;
    }
  }

  // Every note once, in the order of the outline: the order ties are ranked in.
  std::vector<std::pair<std::string, std::size_t>> ordered() const {
    // The map is ordered by id; each id holds a distinct entry index, so sorting by it gives one
    // fixed order.
    std::vector<std::pair<std::string, std::size_t>> notes(first_.begin(), first_.end());
    std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return notes;
  }

  TArchiver& book_;
  const std::vector<TocNode>& toc_;
  const std::vector<std::string>& passwords_;
  std::map<std::string, std::size_t> first_;
  std::size_t closed_ = 0, unreadable_ = 0;
};

}  // namespace

// emplace keeps an id's first index: a note listed at entries 2 and 7 maps to 2.
std::map<std::string, std::size_t> FirstEntries(const std::vector<TocNode>& toc) {
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < toc.size(); ++i) first.emplace(toc[i].data.NoteId, i);
  return first;
}

SearchResult SearchBook(TArchiver& book, const std::vector<TocNode>& toc, const Query& query, std::size_t limit,
                        const std::vector<std::string>& passwords, const SearchNotice& notice) {
  Searcher searcher(book, toc, passwords);
  std::string whyNot;
  if (std::optional<SearchIndex> index = loadIndex(book, whyNot)) {
    try {
      SearchResult result = searcher.withIndex(*index, query, limit);
      searcher.tell(notice);
      return result;
    } catch (const ESearchIndexError& e) {
      whyNot = indexProblem(e);  // damage that only a search reads
    }
  }
  // Reached both without an index and when the index failed during the search.
  notice(whyNot + "; every note is read instead");
  SearchResult result = searcher.byScan(query, limit);
  searcher.tell(notice);
  return result;
}

}  // namespace brenquil::tool
