#pragma once

// The tool's search of a book file: with its index when it has a usable one, else by reading
// every note; locked entries and notes open with the passwords of the command line. Which hits
// are kept is HitPolicy's (search/core/hit_policy.h), as in the reader.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "book/core/entry_visibility.h"
#include "book/core/toc.h"
#include "search/core/query.h"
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

// Searches the notes of the open `book` (archive password set) whose entries are `toc`. A
// locked note, and the branch of a locked entry, open when one of `passwords` (UTF-8) is the
// note's own; a locked entry whose note has no password opens without one, as a click opens it.
// Each hit's lock is read from its note: an index that says otherwise is older than the book,
// and every note is read instead.
BookFileHits SearchBookFile(TArchiver& book, const std::vector<TocNode>& toc, const Query& query, std::size_t limit,
                            const std::vector<std::string>& passwords, const SearchNotice& notice);

}  // namespace brenquil::tool
