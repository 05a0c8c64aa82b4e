#pragma once

// Which hits a search of a book keeps, the same for the reader's search and the tool's search
// command: hits of the notes the outline lists, each under its note's first entry; of those,
// the notes EntryVisibility lets be shown (book/core/entry_visibility.h), best first as
// hit_rank.h orders them, at most the limit asked, the total counting every hit kept. Where the
// hits come from — the book's index, one built in the background, a scan — is the caller's.
//
// Who unlocks what differs: the reader asks NoteView for what this run has unlocked; the tool
// opens locked entries and notes with the passwords given on its command line
// (EntriesOpenedBy, OutlineVisibility).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book/core/entry_visibility.h"
#include "book/core/first_entries.h"
#include "book/core/toc.h"
#include "search/core/search_types.h"

namespace brenquil {

class TBaseArchiver;
struct BookNote;

// One entry per note, in the order of the outline: a note listed twice is found under its
// first entry.
std::vector<NoteNodeData> NotesInOutlineOrder(const std::vector<TocNode>& toc);
std::vector<NoteNodeData> NotesInOutlineOrder(const TocIndex& toc);

// "A / B / C": the titles of the entry's ancestors and its own, in UTF-8.
std::string TitlePath(const std::vector<TocNode>& toc, std::size_t entry);
std::string TitlePath(const TocIndex& toc, std::size_t entry);

class HitPolicy {
 public:
  explicit HitPolicy(const std::vector<TocNode>& toc);
  explicit HitPolicy(const TocIndex& toc);
  // Over the first entries of the outline made already, shared with whoever else asks them.
  explicit HitPolicy(std::shared_ptr<const FirstEntries> first);

  // The entry a note's hits are shown under: its first in the outline (display order); none
  // for a note the outline does not list.
  std::optional<std::size_t> entryOf(std::string_view noteId) const;

  // What the index and the scan are asked: the notes `visibility` shows, at most `limit` hits.
  static SearchOptions options(const EntryVisibility& visibility, std::size_t limit);

  // Drops from `result` the hits that cannot be shown: of a note the outline does not list (an
  // index knows the notes of the book it was built for, which may have been changed by hand
  // since), or under an entry whose title `visibility` hides. `total` loses them too.
  void keep(SearchResult& result, const EntryVisibility& visibility) const;

 private:
  std::shared_ptr<const FirstEntries> first_;
};

// True when one of `passwords` (UTF-8) is the note's own.
bool PasswordOpens(const BookNote& note, const std::vector<std::string>& passwords);

// The locked entries of `toc` whose branches open with `passwords`, as a click opens them: their
// note has no password, or one of the given ones. `seen` hears the lock of each locked entry's
// note as the note says it, and may throw to stop the walk. A note that cannot be read opens
// nothing.
using NoteLockSeen = std::function<void(const std::string& noteId, bool noteLocked)>;
std::set<std::string, std::less<>> EntriesOpenedBy(TBaseArchiver& book, const std::vector<TocNode>& toc,
                                                   const std::vector<std::string>& passwords,
                                                   const NoteLockSeen& seen = {});
std::set<std::string, std::less<>> EntriesOpenedBy(TBaseArchiver& book, const TocIndex& toc,
                                                   const std::vector<std::string>& passwords,
                                                   const NoteLockSeen& seen = {});

// What of the outline `toc` of the open `book` may be shown, given `passwords`.
EntryVisibility OutlineVisibility(TBaseArchiver& book, const std::vector<TocNode>& toc,
                                  const std::vector<std::string>& passwords);
EntryVisibility OutlineVisibility(TBaseArchiver& book, const TocIndex& toc, const std::vector<std::string>& passwords);

}  // namespace brenquil
