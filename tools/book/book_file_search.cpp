#include "tools/book/book_file_search.h"

#include <optional>
#include <set>

#include "base/error.h"
#include "search/core/book_notes.h"
#include "search/core/hit_policy.h"
#include "search/core/index_member.h"
#include "search/core/scan_search.h"
#include "search/core/search_index.h"

namespace brenquil::tool {
namespace {

using IdSet = std::set<std::string, std::less<>>;

std::string indexProblem(const std::string& why) { return "the book's search index cannot be used (" + why + ")"; }

// The book's index, or nothing with the reason why not.
std::optional<SearchIndex> loadIndex(TArchiver& book, std::string& whyNot) {
  if (!HasSearchIndexMember(book)) {
    whyNot = "the book has no search index";
    return std::nullopt;
  }
  try {
    return std::optional<SearchIndex>(std::in_place, ReadSearchIndexMember(book));
  } catch (const Error& e) {
    whyNot = indexProblem(e.message());  // the reason, without the prefix of its kind
  } catch (const std::exception& e) {
    whyNot = indexProblem(e.what());
  }
  return std::nullopt;
}

// The index says a note is locked or not where the note itself says otherwise.
struct StaleIndex {};

class Searcher {
 public:
  Searcher(TArchiver& book, const std::vector<TocNode>& toc, const std::vector<std::string>& passwords)
      : book_(book), toc_(toc), passwords_(passwords), policy_(toc), notes_(NotesInOutlineOrder(toc)) {}

  // Throws Error (ErrorKind::SearchIndex) when the index fails while it is read, StaleIndex when it is
  // older than a note it answers about.
  SearchResult withIndex(SearchIndex& index, const Query& query, std::size_t limit) {
    closed_ = 0;
    // With an index, the lock it records for each locked entry must be the note's.
    IdSet unlocked = EntriesOpenedBy(book_, toc_, passwords_, [&](const std::string& id, bool locked) {
      if (locked != index.saysLocked(id)) throw StaleIndex{};
    });
    for (const std::string& id : index.lockedNoteIds()) {
      const std::optional<std::size_t> entry = policy_.entryOf(id);
      if (!entry || unlocked.count(id)) continue;  // not in the outline: never shown anyway
      if (passwords_.empty()) continue;  // hidden whatever its note says now
      if (const std::optional<BookNote> note = settingsOf(toc_[*entry].data)) {
        if (!note->text.locked) throw StaleIndex{};
        if (PasswordOpens(*note, passwords_)) unlocked.insert(id);
      }
    }
    visibility_ = EntryVisibility(toc_, unlocked);
    closed_ = hiddenCount([&](const std::string& id) { return index.saysLocked(id); });
    SearchResult result = index.search(query, HitPolicy::options(visibility_, limit));
    policy_.keep(result, visibility_);
    // The lock of every hit shown is its note's own word.
    for (const SearchHit& hit : result.hits)
      if (const std::optional<BookNote> note = settingsOf(toc_[*policy_.entryOf(hit.noteId)].data))
        if (note->text.locked != index.saysLocked(hit.noteId)) throw StaleIndex{};
    return result;
  }

  SearchResult byScan(const Query& query, std::size_t limit) {
    IdSet unlocked = EntriesOpenedBy(book_, toc_, passwords_);
    const EntryVisibility branches(toc_, unlocked);
    ScanSearch scan(query, HitPolicy::options(branches, limit));
    closed_ = 0;
    // Every note once, in the order of the outline: the order ties are ranked in.
    for (const NoteNodeData& entry : notes_) {
      const std::string& id = entry.NoteId;
      BookNote note;
      try {
        note = ReadBookNote(book_, entry);
      } catch (const std::exception&) {
        ++unreadable_;
        continue;
      }
      if (note.text.locked && !unlocked.count(id) && PasswordOpens(note, passwords_)) unlocked.insert(id);
      if (!NoteTextShown(branches.sealedNotes().count(id) != 0, note.text.locked, unlocked.count(id) != 0)) {
        ++closed_;
        continue;
      }
      note.text.locked = false;  // the rule lets it be shown: it takes part like any other
      scan.add(note.text);
    }
    visibility_ = EntryVisibility(toc_, unlocked);
    SearchResult result = scan.result();
    policy_.keep(result, visibility_);
    return result;
  }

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

  EntryVisibility takeVisibility() { return std::move(visibility_); }

 private:
  std::optional<BookNote> settingsOf(const NoteNodeData& entry) {
    try {
      return ReadBookNote(book_, entry, NoteParts::Settings);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // The notes of the outline that visibility_ hides, the lock of each as `locked` says.
  template <class Locked>
  std::size_t hiddenCount(const Locked& locked) const {
    std::size_t n = 0;
    for (const NoteNodeData& note : notes_)
      if (!visibility_.textShown(note.NoteId, locked(note.NoteId))) ++n;
    return n;
  }

  TArchiver& book_;
  const std::vector<TocNode>& toc_;
  const std::vector<std::string>& passwords_;
  HitPolicy policy_;
  std::vector<NoteNodeData> notes_;  // every note of the outline once, in its order
  EntryVisibility visibility_;
  std::size_t closed_ = 0, unreadable_ = 0;
};

}  // namespace

BookFileHits SearchBookFile(TArchiver& book, const std::vector<TocNode>& toc, const Query& query, std::size_t limit,
                            const std::vector<std::string>& passwords, const SearchNotice& notice) {
  Searcher searcher(book, toc, passwords);
  std::string whyNot;
  if (std::optional<SearchIndex> index = loadIndex(book, whyNot)) {
    try {
      SearchResult result = searcher.withIndex(*index, query, limit);
      searcher.tell(notice);
      return {std::move(result), searcher.takeVisibility()};
    } catch (const Error& e) {
      if (e.kind() != ErrorKind::SearchIndex) throw;
      whyNot = indexProblem(e.message());  // damage that only a search reads
    } catch (const StaleIndex&) {
      whyNot = "the book's search index is older than its notes (a note's password differs from it)";
    }
  }
  notice(whyNot + "; every note is read instead");
  SearchResult result = searcher.byScan(query, limit);
  searcher.tell(notice);
  return {std::move(result), searcher.takeVisibility()};
}

}  // namespace brenquil::tool
