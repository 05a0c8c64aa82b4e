/*
 * Answers searches over one book in one of three states. A book with its own index starts in
 * OwnIndexUnread and reads that member at its first search. A book without one starts in Building,
 * where a BackgroundIndexer reads every note and scans its texts until the built index is
 * collected. Ready searches the index. Any failure to read or use the index drops it and falls
 * back to Building. A human-readable notice is left for takeNotice to hand out once.
 */
#include "search/core/book_searcher.h"

#include <algorithm>
#include <set>

#include "base/code_page.h"
#include "base/error.h"
#include "search/core/book_notes.h"
#include "search/core/index_member.h"
#include "search/core/search_index.h"

namespace brenquil {

namespace {

// The tools hand over every record; the reader's index makes them as they are walked.
NoteNodeData recordOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].data; }
// These overloads let the templates below walk either the full node list or the reader's compact
// index with the same code.
NoteNodeData recordOf(const TocIndex& toc, std::size_t i) { return toc.record(i); }
std::string_view idOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].data.NoteId; }
std::string idOf(const TocIndex& toc, std::size_t i) { return std::string(toc.entry(i).noteId()); }
std::string_view titleOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].data.Title; }
std::string titleOf(const TocIndex& toc, std::size_t i) { return std::string(toc.entry(i).title()); }
int parentOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].parent; }
int parentOf(const TocIndex& toc, std::size_t i) { return toc.parent(i); }

template <class Toc>
std::vector<NoteNodeData> notesInOutlineOrder(const Toc& toc) {
  std::vector<NoteNodeData> notes;
  // The transparent comparator lets a string_view id be looked up without first building a string.
  std::set<std::string, std::less<>> seen;
  for (std::size_t i = 0; i < toc.size(); ++i)
    if (seen.emplace(idOf(toc, i)).second) notes.push_back(recordOf(toc, i));
  return notes;
}

template <class Toc>
std::string titlePath(const Toc& toc, std::size_t entry) {
  std::vector<std::string> titles;
  // A parent comes before its child, so the walk ends even on a damaged parent list.
  for (int at = static_cast<int>(entry); at >= 0 && static_cast<std::size_t>(at) < toc.size();) {
    const auto title = titleOf(toc, static_cast<std::size_t>(at));
    titles.push_back(AnsiToUtf8(title).value_or(std::string(title)));
    const int parent = parentOf(toc, static_cast<std::size_t>(at));
    // A parent at or after its child would loop or go sideways; stopping here bounds the walk by
    // the entry's index.
    if (parent >= at) break;
    at = parent;
  }
  std::string path;
  // Reversed so the root comes first and titles are joined with " / ", as in "Part / Chapter".
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) path += (path.empty() ? "" : " / ") + *it;
  return path;
}

}  // namespace

std::vector<NoteNodeData> NotesInOutlineOrder(const std::vector<TocNode>& toc) { return notesInOutlineOrder(toc); }
std::vector<NoteNodeData> NotesInOutlineOrder(const TocIndex& toc) { return notesInOutlineOrder(toc); }
std::string TitlePath(const std::vector<TocNode>& toc, std::size_t entry) { return titlePath(toc, entry); }
std::string TitlePath(const TocIndex& toc, std::size_t entry) { return titlePath(toc, entry); }

BookSearcher::BookSearcher(BackgroundIndexer::OpenBook open, std::string archivePassword,
                           std::vector<NoteNodeData> notes, bool hasOwnIndex)
    : open_(std::move(open)), password_(std::move(archivePassword)), notes_(std::move(notes)) {
  // With a repeated NoteId, emplace keeps the first position, which matches the deduplicated order
  // above.
  for (std::size_t i = 0; i < notes_.size(); ++i) byId_.emplace(notes_[i].NoteId, i);
  if (hasOwnIndex) state_ = State::OwnIndexUnread;
  else startBuilding();
}

// Opens the book lazily, once, through a fresh stream; later calls reuse it while it stays active.
TArchiver& BookSearcher::book() {
  if (book_.Active()) return book_;
  stream_ = open_ ? open_() : nullptr;
  if (!stream_) throw Error(ErrorKind::File, "the book cannot be read again");
  // Any inner password prompt is skipped, because this code must never ask the user.
  book_.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
  book_.OpenArchive(*stream_, false);
  book_.Password = password_;
  return book_;
}

BookSearcher::~BookSearcher() {
  // The indexer is destroyed first so its thread has stopped before the rest of the searcher goes
  // away.
  indexer_.reset();  // its thread reads through a stream of its own; stop it first
  index_.reset();
  if (book_.Active()) book_.CloseArchive();
}

void BookSearcher::startBuilding() {
  state_ = State::Building;
  indexer_ = std::make_unique<BackgroundIndexer>(open_, password_, notes_);
}

void BookSearcher::dropIndex(const std::string& why) {
  notice_ = "the book's search index cannot be used (" + why + "); its notes are read instead";
  index_.reset();
  startBuilding();
}

bool BookSearcher::noteLockSeen(const std::string& noteId, bool locked) {
  // Returns true only when a ready index disagrees with the note's actual lock state; that is the
  // only case that drops it and restarts building.
  if (state_ != State::Ready || !index_ || !byId_.count(noteId) || index_->saysLocked(noteId) == locked) return false;
  dropIndex("it is older than the book's notes: a note's password differs from it");
  return true;
}

void BookSearcher::useOwnIndex() {
  try {
    index_ = std::make_unique<SearchIndex>(ReadSearchIndexMember(book()));
    state_ = State::Ready;
  } catch (const Error& e) {
    // Error's own message is used so the notice shows just the reason.
    dropIndex(e.message());  // the reason, without the prefix of its kind
  } catch (const std::exception& e) {
    dropIndex(e.what());
  }
}

bool BookSearcher::collectIndex() {
  // Does nothing until the indexer reports finished.
  if (state_ != State::Building || !indexer_ || !indexer_->progress().finished) return false;
  // A null index means the build failed. The state stays Building, and the indexer's texts keep
  // answering by scan.
  if (std::unique_ptr<SearchIndex> built = indexer_->takeIndex()) {
    index_ = std::move(built);
    indexer_.reset();  // its texts are no longer needed: snippets read the notes
    state_ = State::Ready;
    return true;
  }
  return false;  // it could not be built: its texts go on answering
}

BackgroundIndexer::Progress BookSearcher::progress() const {
  if (indexer_) return indexer_->progress();
  BackgroundIndexer::Progress done;
  // Without an indexer every note counts as done, so callers see a finished, full progress.
  done.done = done.total = notes_.size();
  done.finished = true;
  return done;
}

BookSearcher::Answer BookSearcher::search(const Query& query, const SearchOptions& options) {
  // The own index is read only at the first search, not when the book opens.
  if (state_ == State::OwnIndexUnread) useOwnIndex();
  collectIndex();
  Answer answer;
  if (state_ == State::Ready) {
    try {
      answer.result = index_->search(query, options);
      // A hit the outline does not list cannot be shown: a book changed by hand.
      auto& hits = answer.result.hits;
      const auto outside =
          std::remove_if(hits.begin(), hits.end(), [&](const SearchHit& hit) { return !byId_.count(hit.noteId); });
      // The total drops by the number of hits removed, keeping it consistent with the list.
      answer.result.total -= static_cast<std::size_t>(hits.end() - outside);
      hits.erase(outside, hits.end());
      return answer;
    } catch (const Error& e) {
      // Only index damage is recovered from here; any other error goes to the caller.
      if (e.kind() != ErrorKind::SearchIndex) throw;
      dropIndex(e.message());  // damage that only a search reads
    }
  }
  // Reaching here the state is Building, because every other path returned or called dropIndex, so
  // indexer_ is set.
  answer.result = indexer_->scan(query, options);
  // The answer is incomplete while notes are still being read, so a caller may search again later.
  answer.complete = indexer_->progress().finished;
  return answer;
}

// Returns the notice and clears it, so each notice is handed out only once.
std::string BookSearcher::takeNotice() { return std::exchange(notice_, std::string()); }

std::optional<NoteText> BookSearcher::noteText(const std::string& noteId) {
  // Text the indexer already holds is used before the archive is read again.
  if (indexer_)
    if (std::optional<NoteText> held = indexer_->text(noteId)) return held;
  const auto at = byId_.find(noteId);
  if (at == byId_.end()) return std::nullopt;
  try {
    // A note that cannot be read yields no text instead of an exception.
    return ReadBookNote(book(), notes_[at->second]).text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brenquil
