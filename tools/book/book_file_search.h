#pragma once

// The tool's search of a book file: with its index when it has a usable one, else by reading
// every note; locked entries and notes open with the passwords given. Which hits are kept is
// HitPolicy's (search/core/hit_policy.h), as in the reader.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "book/core/entry_visibility.h"
#include "book/core/first_entries.h"
#include "book/core/toc.h"
#include "search/core/hit_policy.h"
#include "search/core/query.h"
#include "search/core/search_index.h"
#include "search/core/search_types.h"

namespace brenquil::tool {

// Called once for each thing the user should hear about: no index or an index that cannot be
// used (before every note is read), an index older than the notes, notes that could not be
// read, locked notes left out.
using SearchNotice = std::function<void(const std::string&)>;

struct BookFileHits {
  SearchResult result;
  // What the search could show, given the passwords: what the hits' texts are quoted by.
  EntryVisibility visibility;
};

// The search of one open book (archive password set) kept between searches: the book's index
// is read at the first search and kept, and so are the notes' first entries, so that a search
// costs the query and the notes it answers with, not the reading of the index. The server
// keeps one with each book it serves; the search command makes one for its one search.
//
// A locked note, and the branch of a locked entry, open when one of `passwords` (UTF-8) is the
// note's own; a locked entry whose note has no password opens without one, as a click opens
// it. Each hit's lock is read from its note: an index that says otherwise is older than the
// book, and every note is read instead, at this search and every later one.
//
// Not for two threads at once: it reads the book's archive, which its caller holds.
class BookFileSearcher {
 public:
  // `book` and `toc` must outlive the searcher.
  BookFileSearcher(TArchiver& book, const std::vector<TocNode>& toc);
  // `first` is `toc`'s, shared with the caller's own lookups.
  BookFileSearcher(TArchiver& book, const TocIndex& toc, std::shared_ptr<const FirstEntries> first);
  ~BookFileSearcher();
  BookFileSearcher(const BookFileSearcher&) = delete;
  BookFileSearcher& operator=(const BookFileSearcher&) = delete;

  // `notice` may be empty: then the left-out notes are not counted.
  BookFileHits search(const Query& query, std::size_t limit, const std::vector<std::string>& passwords,
                      const SearchNotice& notice = {});

 private:
  struct Run;  // one search's passwords and findings
  void readIndex();
  SearchResult withIndex(Run& run, const Query& query, std::size_t limit);
  SearchResult byScan(Run& run, const Query& query, std::size_t limit);
  NoteNodeData record(std::size_t entry) const;
  std::set<std::string, std::less<>> entriesOpened(const std::vector<std::string>& passwords,
                                                   const NoteLockSeen& seen = {}) const;
  EntryVisibility visibilityOf(std::set<std::string, std::less<>> unlocked) const;
  const std::vector<std::uint32_t>& notes();
  std::optional<BookNote> settingsOf(std::size_t entry);

  TArchiver& book_;
  const std::vector<TocNode>* nodes_ = nullptr;  // the outline as records,
  const TocIndex* index_ = nullptr;              // or as an index
  std::shared_ptr<const FirstEntries> first_;
  HitPolicy policy_;
  std::vector<std::uint32_t> notes_;  // every note's first entry in display order, made at the first need
  bool notesMade_ = false;
  bool indexRead_ = false;
  std::optional<SearchIndex> searchIndex_;  // none: no usable index, and whyNot_ says why
  std::string whyNot_;
};

// One search of `book` whose entries are `toc`, as BookFileSearcher makes it.
BookFileHits SearchBookFile(TArchiver& book, const std::vector<TocNode>& toc, const Query& query, std::size_t limit,
                            const std::vector<std::string>& passwords, const SearchNotice& notice);

}  // namespace brenquil::tool
