#pragma once

// HitSource: where the reader's hits come from: the book's own index when it carries a usable
// one (loaded at the first search, so that opening the book costs nothing), else an index built
// in the background, answered by scanning the notes read so far until it is ready. Which of its
// hits are shown is HitPolicy's (search/core/hit_policy.h).
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "search/core/background_indexer.h"
#include "search/core/hit_policy.h"
#include "search/core/query.h"
#include "search/core/search_types.h"

namespace brenquil {

class SearchIndex;

class HitSource {
 public:
  // `open` makes a new stream over the book's bytes each time it is called; `notes` as
  // NotesInOutlineOrder (hit_policy.h) gives them; `hasOwnIndex` says whether the book carries
  // the index member. Without one, the index is built from now on in a thread of its own; with
  // one, nothing is read before the first search.
  HitSource(BackgroundIndexer::OpenBook open, std::string archivePassword, std::vector<NoteNodeData> notes,
            bool hasOwnIndex);
  ~HitSource();

  struct Answer {
    SearchResult result;
    bool complete = true;  // false: only the notes read so far were searched
  };
  // The hits `options` allow (HitPolicy::options), best first; an index may answer with notes
  // the outline no longer lists, which HitPolicy::keep drops.
  Answer search(const Query& query, const SearchOptions& options);

  // True while notes are read for an index; progress() says how far.
  bool building() const { return indexer_ != nullptr && !indexer_->progress().finished; }
  BackgroundIndexer::Progress progress() const;
  // Takes over the built index when the builder has finished; true when something changed
  // (a search then answers completely). Called by search() too.
  bool collectIndex();

  // A note's lock as the note itself says it, seen when the note was shown or quoted. An index
  // that says otherwise is older than the note: it is dropped, and a new one built in the
  // background while the notes are scanned. True when that happened (search again).
  bool noteLockSeen(const std::string& noteId, bool locked);

  // Why the book's own index is not used, once; empty when there is nothing (more) to say.
  std::string takeNotice();

  // The texts of a note for its snippet: from the notes read for the index, else read from the
  // book. Nothing for a note that cannot be read or is not in the outline.
  std::optional<NoteText> noteText(const std::string& noteId);

 private:
  void startBuilding();
  // The book archive of snippets and of the book's own index, opened at its first use. Throws
  // the archive's errors.
  TArchiver& book();
  void useOwnIndex();
  // Scans instead of the index, with a notice saying `why` (a plain reason).
  void dropIndex(const std::string& why);

  BackgroundIndexer::OpenBook open_;
  std::string password_;
  std::vector<NoteNodeData> notes_;
  std::map<std::string, std::size_t> byId_;  // NoteId → notes_
  std::unique_ptr<TStream> stream_;
  TArchiver book_;
  enum class State { OwnIndexUnread, Ready, Building } state_ = State::Building;
  std::unique_ptr<SearchIndex> index_;
  std::unique_ptr<BackgroundIndexer> indexer_;
  std::string notice_;
};

}  // namespace brenquil
