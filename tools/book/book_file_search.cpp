#include "tools/book/book_file_search.h"

#include <optional>
#include <set>

#include "base/error.h"
#include "search/core/book_notes.h"
#include "search/core/index_member.h"
#include "search/core/scan_search.h"

namespace brenquil::tool {
namespace {

using IdSet = std::set<std::string, std::less<>>;

std::string indexProblem(const std::string& why) { return "the book's search index cannot be used (" + why + ")"; }

// The index says a note is locked or not where the note itself says otherwise.
struct StaleIndex {};

}  // namespace

struct BookFileSearcher::Run {
  Run(const std::vector<std::string>& given, bool count) : passwords(given), counting(count) {}
  const std::vector<std::string>& passwords;
  const bool counting;  // someone hears how many notes were left out
  EntryVisibility visibility;
  std::size_t closed = 0, unreadable = 0;
};

BookFileSearcher::BookFileSearcher(TArchiver& book, const std::vector<TocNode>& toc)
    : book_(book), nodes_(&toc), first_(std::make_shared<const FirstEntries>(toc)), policy_(first_) {}

BookFileSearcher::BookFileSearcher(TArchiver& book, const TocIndex& toc, std::shared_ptr<const FirstEntries> first)
    : book_(book), index_(&toc), first_(std::move(first)), policy_(first_) {}

BookFileSearcher::~BookFileSearcher() = default;

NoteNodeData BookFileSearcher::record(std::size_t entry) const {
  return nodes_ ? (*nodes_)[entry].data : index_->record(entry);
}

IdSet BookFileSearcher::entriesOpened(const std::vector<std::string>& passwords, const NoteLockSeen& seen) const {
  return nodes_ ? EntriesOpenedBy(book_, *nodes_, passwords, seen) : EntriesOpenedBy(book_, *index_, passwords, seen);
}

EntryVisibility BookFileSearcher::visibilityOf(IdSet unlocked) const {
  if (nodes_) return EntryVisibility(*nodes_, std::move(unlocked));
  BookUnlocks unlocks;
  for (const std::string& id : unlocked) unlocks.unlock(id);
  return EntryVisibility(*index_, unlocks);
}

const std::vector<std::uint32_t>& BookFileSearcher::notes() {
  if (!notesMade_) notes_ = first_->inOutlineOrder();
  notesMade_ = true;
  return notes_;
}

std::optional<BookNote> BookFileSearcher::settingsOf(std::size_t entry) {
  try {
    return ReadBookNote(book_, record(entry), NoteParts::Settings);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void BookFileSearcher::readIndex() {
  indexRead_ = true;
  if (!HasSearchIndexMember(book_)) {
    whyNot_ = "the book has no search index";
    return;
  }
  try {
    searchIndex_.emplace(ReadSearchIndexMember(book_));
  } catch (const Error& e) {
    whyNot_ = indexProblem(e.message());  // the reason, without the prefix of its kind
  } catch (const std::exception& e) {
    whyNot_ = indexProblem(e.what());
  }
}

// Throws Error (ErrorKind::SearchIndex) when the index fails while it is read, StaleIndex when it
// is older than a note it answers about.
SearchResult BookFileSearcher::withIndex(Run& run, const Query& query, std::size_t limit) {
  SearchIndex& index = *searchIndex_;
  run.closed = 0;
  // With an index, the lock it records for each locked entry must be the note's.
  IdSet unlocked = entriesOpened(run.passwords, [&](const std::string& id, bool locked) {
    if (locked != index.saysLocked(id)) throw StaleIndex{};
  });
  for (const std::string& id : index.lockedNoteIds()) {
    const std::optional<std::size_t> entry = policy_.entryOf(id);
    if (!entry || unlocked.count(id)) continue;  // not in the outline: never shown anyway
    if (run.passwords.empty()) continue;         // hidden whatever its note says now
    if (const std::optional<BookNote> note = settingsOf(*entry)) {
      if (!note->text.locked) throw StaleIndex{};
      if (PasswordOpens(*note, run.passwords)) unlocked.insert(id);
    }
  }
  run.visibility = visibilityOf(std::move(unlocked));
  if (run.counting)
    for (const std::uint32_t entry : notes()) {
      const std::string id = record(entry).NoteId;
      if (!run.visibility.textShown(id, index.saysLocked(id))) ++run.closed;
    }
  SearchResult result = index.search(query, HitPolicy::options(run.visibility, limit));
  policy_.keep(result, run.visibility);
  // The lock of every hit shown is its note's own word.
  for (const SearchHit& hit : result.hits)
    if (const std::optional<BookNote> note = settingsOf(*policy_.entryOf(hit.noteId)))
      if (note->text.locked != index.saysLocked(hit.noteId)) throw StaleIndex{};
  return result;
}

SearchResult BookFileSearcher::byScan(Run& run, const Query& query, std::size_t limit) {
  IdSet unlocked = entriesOpened(run.passwords);
  const EntryVisibility branches = visibilityOf(unlocked);
  ScanSearch scan(query, HitPolicy::options(branches, limit));
  run.closed = 0;
  // Every note once, in the order of the outline: the order ties are ranked in.
  for (const std::uint32_t entry : notes()) {
    const NoteNodeData data = record(entry);
    const std::string& id = data.NoteId;
    BookNote note;
    try {
      note = ReadBookNote(book_, data);
    } catch (const std::exception&) {
      ++run.unreadable;
      continue;
    }
    if (note.text.locked && !unlocked.count(id) && PasswordOpens(note, run.passwords)) unlocked.insert(id);
    if (!NoteTextShown(branches.sealedNotes().count(id) != 0, note.text.locked, unlocked.count(id) != 0)) {
      ++run.closed;
      continue;
    }
    note.text.locked = false;  // the rule lets it be shown: it takes part like any other
    scan.add(note.text);
  }
  run.visibility = visibilityOf(std::move(unlocked));
  SearchResult result = scan.result();
  policy_.keep(result, run.visibility);
  return result;
}

BookFileHits BookFileSearcher::search(const Query& query, std::size_t limit, const std::vector<std::string>& passwords,
                                      const SearchNotice& notice) {
  Run run(passwords, static_cast<bool>(notice));
  const auto tell = [&] {
    if (!notice) return;
    if (run.unreadable > 0)
      notice(run.unreadable == 1 ? std::string("1 note could not be read and was left out")
                                 : std::to_string(run.unreadable) + " notes could not be read and were left out");
    if (run.closed > 0)
      notice(run.closed == 1 ? std::string("1 locked note was left out; --password with its password searches it")
                             : std::to_string(run.closed) +
                                   " locked notes were left out; --password with their passwords searches them");
  };
  if (!indexRead_) readIndex();
  if (searchIndex_) {
    try {
      SearchResult result = withIndex(run, query, limit);
      tell();
      return {std::move(result), std::move(run.visibility)};
    } catch (const Error& e) {
      if (e.kind() != ErrorKind::SearchIndex) throw;
      whyNot_ = indexProblem(e.message());  // damage that only a search reads
    } catch (const StaleIndex&) {
      whyNot_ = "the book's search index is older than its notes (a note's password differs from it)";
    }
    // The book does not change while it is open: neither does what is wrong with its index.
    searchIndex_.reset();
  }
  if (notice) notice(whyNot_ + "; every note is read instead");
  SearchResult result = byScan(run, query, limit);
  tell();
  return {std::move(result), std::move(run.visibility)};
}

BookFileHits SearchBookFile(TArchiver& book, const std::vector<TocNode>& toc, const Query& query, std::size_t limit,
                            const std::vector<std::string>& passwords, const SearchNotice& notice) {
  return BookFileSearcher(book, toc).search(query, limit, passwords, notice);
}

}  // namespace brenquil::tool
