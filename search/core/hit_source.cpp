/*
 * Picks where the reader's hits come from and switches sources as things change. The constructor
 * maps note ids to their place in the outline list, then either waits for the book's own index
 * (OwnIndexUnread) or starts a BackgroundIndexer (Building). search() loads the own index at its
 * first call, takes over a finished background index, and answers from the index when Ready;
 * otherwise it scans through the indexer and marks the answer incomplete until that has finished.
 * dropIndex is the one fallback path: a failed load, a SearchIndex error during a search, and a
 * lock mismatch from noteLockSeen all record a notice and start a new build.
 */
#include "search/core/hit_source.h"

#include <stdexcept>
#include <utility>

#include "search/core/book_notes.h"
#include "search/core/index_member.h"
#include "search/core/search_index.h"

namespace brenquil {

HitSource::HitSource(BackgroundIndexer::OpenBook open, std::string archivePassword, std::vector<NoteNodeData> notes,
                     bool hasOwnIndex)
    : open_(std::move(open)), password_(std::move(archivePassword)), notes_(std::move(notes)) {
  // emplace does not overwrite, so an id listed twice keeps its first position.
  for (std::size_t i = 0; i < notes_.size(); ++i) byId_.emplace(notes_[i].NoteId, i);
  if (hasOwnIndex) state_ = State::OwnIndexUnread;
  else startBuilding();
}

TArchiver& HitSource::book() {
  if (book_.Active()) return book_;
  // A new stream each time, so this archive never shares a read position with the indexer's
  // thread.
  stream_ = open_ ? open_() : nullptr;
  if (!stream_) throw Error(ErrorKind::File, "the book cannot be read again");
  // Password prompts are skipped; the archive password is set on the archiver after opening.
  book_.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
  book_.OpenArchive(*stream_, false);
  book_.Password = password_;
  return book_;
}

HitSource::~HitSource() {
  indexer_.reset();  // its thread reads through a stream of its own; stop it first
  index_.reset();
  if (book_.Active()) book_.CloseArchive();
}

void HitSource::startBuilding() {
  state_ = State::Building;
  indexer_ = std::make_unique<BackgroundIndexer>(open_, password_, notes_);
}

void HitSource::dropIndex(const std::string& why) {
  notice_ = "the book's search index cannot be used (" + why + "); its notes are read instead";
  index_.reset();
  startBuilding();
}

bool HitSource::noteLockSeen(const std::string& noteId, bool locked) {
  // Acts only when an index is in use, the note is in the outline, and the index's lock flag
  // disagrees with the one seen.
  if (state_ != State::Ready || !index_ || !byId_.count(noteId) || index_->saysLocked(noteId) == locked) return false;
  dropIndex("it is older than the book's notes: a note's password differs from it");
  return true;
}

void HitSource::useOwnIndex() {
  try {
    index_ = std::make_unique<SearchIndex>(ReadSearchIndexMember(book()));
    state_ = State::Ready;
  } catch (const Error& e) {
    dropIndex(e.message());  // the reason, without the prefix of its kind
  } catch (const std::exception& e) {
    dropIndex(e.what());
  }
}

bool HitSource::collectIndex() {
  if (state_ != State::Building || !indexer_ || !indexer_->progress().finished) return false;
  // A null index means the build failed: the state stays Building and the indexer is kept for
  // scanning.
  if (std::unique_ptr<SearchIndex> built = indexer_->takeIndex()) {
    index_ = std::move(built);
    indexer_.reset();  // its texts are no longer needed: snippets read the notes
    state_ = State::Ready;
    return true;
  }
  return false;  // it could not be built: its texts go on answering
}

BackgroundIndexer::Progress HitSource::progress() const {
  if (indexer_) return indexer_->progress();
  // With no indexer, every note counts as done: 40 notes give done = total = 40, finished.
  BackgroundIndexer::Progress done;
  done.done = done.total = notes_.size();
  done.finished = true;
  return done;
}

HitSource::Answer HitSource::search(const Query& query, const SearchOptions& options) {
  if (state_ == State::OwnIndexUnread) useOwnIndex();
  collectIndex();
  Answer answer;
  if (state_ == State::Ready) {
    try {
      answer.result = index_->search(query, options);
      return answer;
    } catch (const Error& e) {
      // Other kinds of error reach the caller; only SearchIndex damage falls back to scanning.
      if (e.kind() != ErrorKind::SearchIndex) throw;
      dropIndex(e.message());  // damage that only a search reads
    }
  }
  answer.result = indexer_->scan(query, options);
  answer.complete = indexer_->progress().finished;
  return answer;
}

std::string HitSource::takeNotice() { return std::exchange(notice_, std::string()); }

std::optional<NoteText> HitSource::noteText(const std::string& noteId) {
  // Text the indexer already holds saves a read from the archive.
  if (indexer_)
    if (std::optional<NoteText> held = indexer_->text(noteId)) return held;
  const auto at = byId_.find(noteId);
  if (at == byId_.end()) return std::nullopt;
  try {
    return ReadBookNote(book(), notes_[at->second]).text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brenquil
