#include "search/core/background_indexer.h"

#include "archive/archiver.h"
#include "base/error.h"
#include "search/core/book_notes.h"
#include "search/core/index_writer.h"
#include "search/core/scan_search.h"
#include "search/core/search_index.h"

namespace brenquil {

BackgroundIndexer::BackgroundIndexer(OpenBook open, std::string archivePassword, std::vector<NoteNodeData> notes)
    : notes_(std::move(notes)) {
  texts_.reserve(notes_.size());
  thread_ = std::thread([this, open = std::move(open), password = std::move(archivePassword)] { run(open, password); });
}

BackgroundIndexer::~BackgroundIndexer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void BackgroundIndexer::run(const OpenBook& open, const std::string& password) {
  std::string failure;
  try {
    std::unique_ptr<TStream> stream = open();
    if (!stream) throw Error(ErrorKind::File, "the book cannot be read again");
    TArchiver book;
    // Nothing here may ask: the window's questions belong to the window's thread.
    book.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    book.OpenArchive(*stream, false);
    book.Password = password;
    SearchIndexWriter writer;
    for (const NoteNodeData& entry : notes_) {
      if (stop_) break;
      try {
        NoteText text = ReadBookNote(book, entry).text;
        writer.add(text);
        const std::lock_guard lock(mutex_);
        positions_.emplace(text.id, texts_.size());
        texts_.push_back(std::move(text));
      } catch (const std::exception&) {
        ++unreadable_;  // a damaged note is left out, as the scan of the tool leaves it out
      }
      ++done_;
    }
    if (!stop_) {
      auto index = std::make_unique<SearchIndex>(writer.finish());
      const std::lock_guard lock(mutex_);
      index_ = std::move(index);
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  {
    const std::lock_guard lock(mutex_);
    error_ = failure;
  }
  finished_ = true;
}

BackgroundIndexer::Progress BackgroundIndexer::progress() const {
  Progress p;
  p.finished = finished_;  // read first: once set, the counts below are final
  p.done = done_;
  p.total = notes_.size();
  p.unreadable = unreadable_;
  return p;
}

SearchResult BackgroundIndexer::scan(const Query& query, const SearchOptions& options) const {
  // The scan runs under the lock: the builder waits a moment for its next note, no copy of
  // the texts is made.
  const std::lock_guard lock(mutex_);
  return ScanNotes(texts_, query, options);
}

std::optional<NoteText> BackgroundIndexer::text(const std::string& noteId) const {
  const std::lock_guard lock(mutex_);
  const auto at = positions_.find(noteId);
  if (at == positions_.end()) return std::nullopt;
  return texts_[at->second];
}

std::unique_ptr<SearchIndex> BackgroundIndexer::takeIndex() {
  const std::lock_guard lock(mutex_);
  return std::move(index_);
}

std::string BackgroundIndexer::error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace brenquil
