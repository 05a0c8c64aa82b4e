#pragma once

// Builds the search index of a book that has none, in a thread of its own, so that the window
// never waits for it: every note is read once, its text kept for scanning while the index
// grows, and the finished index handed over. Until then the texts read so far answer queries.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archive/stream.h"
#include "book/core/toc.h"
#include "search/core/query.h"
#include "search/core/search_types.h"

namespace brenquil {

class SearchIndex;

class BackgroundIndexer {
 public:
  // Makes a new stream over the book's bytes; the indexer reads the book through it alone.
  using OpenBook = std::function<std::unique_ptr<TStream>()>;

  // Starts reading at once. `notes` are the book's notes, one entry each, in the order the
  // index ranks ties in (the book's). `archivePassword` is the book archive's password.
  BackgroundIndexer(OpenBook open, std::string archivePassword, std::vector<NoteNodeData> notes);
  // Stops reading and waits for the thread.
  ~BackgroundIndexer();
  BackgroundIndexer(const BackgroundIndexer&) = delete;
  BackgroundIndexer& operator=(const BackgroundIndexer&) = delete;

  struct Progress {
    std::size_t done = 0;        // notes read (readable or not)
    std::size_t total = 0;
    std::size_t unreadable = 0;  // notes that could not be read: they are left out
    bool finished = false;       // no more notes will be read; takeIndex() may have the index
  };
  Progress progress() const;

  // Searches the texts read so far, as the index would.
  SearchResult scan(const Query& query, const SearchOptions& options) const;
  // The texts of a note read so far.
  std::optional<NoteText> text(const std::string& noteId) const;

  // The finished index, once; null before the end, after it was taken, or when it could not
  // be built (error() says why; the texts still answer by scanning).
  std::unique_ptr<SearchIndex> takeIndex();
  std::string error() const;

 private:
  void run(const OpenBook& open, const std::string& password);

  std::vector<NoteNodeData> notes_;
  mutable std::mutex mutex_;
  std::vector<NoteText> texts_;          // guarded by mutex_
  std::unordered_map<std::string, std::size_t> positions_;  // NoteId → texts_; guarded by mutex_
  std::unique_ptr<SearchIndex> index_;   // guarded by mutex_
  std::string error_;                    // guarded by mutex_
  std::atomic<std::size_t> done_{0}, unreadable_{0};
  std::atomic<bool> finished_{false}, stop_{false};
  std::thread thread_;
};

}  // namespace brenquil
