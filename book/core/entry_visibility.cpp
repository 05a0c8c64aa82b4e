#include "book/core/entry_visibility.h"

namespace brenquil {

void BookUnlocks::useBook(std::uint64_t book) {
  if (book == book_) return;
  book_ = book;
  unlocked_.clear();
  refused_.clear();
  ++version_;
}

void BookUnlocks::unlock(const std::string& noteId) {
  unlocked_.insert(noteId);
  refused_.erase(noteId);
  ++version_;
}

void BookUnlocks::refuse(const std::string& noteId) {
  refused_.insert(noteId);
  ++version_;
}

namespace {
std::size_t sizeOf(const TocIndex& toc) { return toc.size(); }
std::size_t sizeOf(const std::vector<TocNode>& toc) { return toc.size(); }
int parentOf(const TocIndex& toc, std::size_t i) { return toc.parent(i); }
int parentOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].parent; }
// The NoteId and the lock of an entry; the index reads its line once for both.
std::pair<std::string, bool> idAndLock(const TocIndex& toc, std::size_t i) {
  const TocEntry e = toc.entry(i);
  return {std::string(e.noteId()), e.locked()};
}
std::pair<std::string, bool> idAndLock(const std::vector<TocNode>& toc, std::size_t i) {
  return {toc[i].data.NoteId, toc[i].data.locked()};
}
}  // namespace

EntryVisibility::EntryVisibility(std::set<std::string, std::less<>> unlocked) : unlocked_(std::move(unlocked)) {}

EntryVisibility::EntryVisibility(const TocIndex& toc, const BookUnlocks& unlocks) : unlocked_(unlocks.unlockedIds()) {
  build(toc, unlocks.refusedIds());
}

EntryVisibility::EntryVisibility(const std::vector<TocNode>& toc, std::set<std::string, std::less<>> unlocked,
                                 std::set<std::string, std::less<>> refused)
    : unlocked_(std::move(unlocked)) {
  build(toc, refused);
}

template <class Toc>
void EntryVisibility::build(const Toc& toc, const std::set<std::string, std::less<>>& refused) {
  const std::size_t n = sizeOf(toc);
  sealed_.assign(n, false);
  open_.assign(n, true);
  refusedAbove_.assign(n, false);
  branchRefused_.assign(n, false);
  // What shuts an entry's branch for its children; a parent comes before its children, so
  // one pass in display order settles every entry (a parent list that points forward, which
  // only a damaged table could hold, counts as no parent).
  std::vector<bool> shuts(n, false), locks(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const auto [id, lockedEntry] = idAndLock(toc, i);
    const bool isUnlocked = unlocked(id);
    const bool isRefused = !isUnlocked && refused.find(id) != refused.end();
    const int p = parentOf(toc, i);
    if (p >= 0 && static_cast<std::size_t>(p) < i) {
      const auto up = static_cast<std::size_t>(p);
      sealed_[i] = sealed_[up] || shuts[up];
      open_[i] = open_[up] && !locks[up];
      branchRefused_[i] = branchRefused_[up];
    }
    refusedAbove_[i] = branchRefused_[i] || isRefused;
    shuts[i] = lockedEntry && !isUnlocked;
    locks[i] = lockedEntry;
    if (lockedEntry && isRefused) branchRefused_[i] = true;
    if (sealed_[i]) sealedNotes_.insert(id);
  }
}

}  // namespace brenquil
