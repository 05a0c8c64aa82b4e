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
std::string idOf(const TocIndex& toc, std::size_t i) { return std::string(toc.entry(i).noteId()); }
const std::string& idOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].data.NoteId; }
// The locked entries as a flag each. The index lists them, so that its lines are read only for
// the entries whose NoteId matters: the locked ones and those inside their branches.
std::vector<bool> lockFlags(const TocIndex& toc) {
  std::vector<bool> locks(toc.size(), false);
  for (const std::uint32_t i : toc.lockedEntries()) locks[i] = true;
  return locks;
}
std::vector<bool> lockFlags(const std::vector<TocNode>& toc) {
  std::vector<bool> locks(toc.size(), false);
  for (std::size_t i = 0; i < toc.size(); ++i) locks[i] = toc[i].data.locked();
  return locks;
}
}  // namespace

EntryVisibility::EntryVisibility(std::set<std::string, std::less<>> unlocked) : unlocked_(std::move(unlocked)) {}

EntryVisibility::EntryVisibility(const TocIndex& toc, const BookUnlocks& unlocks)
    : unlocked_(unlocks.unlockedIds()), refused_(unlocks.refusedIds()) {
  build(toc);
}

EntryVisibility::EntryVisibility(const std::vector<TocNode>& toc, std::set<std::string, std::less<>> unlocked,
                                 std::set<std::string, std::less<>> refused)
    : unlocked_(std::move(unlocked)), refused_(std::move(refused)) {
  build(toc);
}

bool EntryVisibility::behindRefusal(std::size_t entry, std::string_view noteId) const {
  if (entry >= branchRefused_.size()) return false;
  const std::int32_t p = parent_[entry];
  return (p >= 0 && branchRefused_[static_cast<std::size_t>(p)]) || (refused_.count(noteId) != 0 && !unlocked(noteId));
}

template <class Toc>
void EntryVisibility::build(const Toc& toc) {
  const std::size_t n = sizeOf(toc);
  const std::vector<bool> locks = lockFlags(toc);
  sealed_.assign(n, false);
  open_.assign(n, true);
  branchRefused_.assign(n, false);
  parent_.assign(n, -1);
  // A parent comes before its children, so one pass in display order settles every entry (a
  // parent that points forward, which only a damaged table could hold, counts as none).
  std::vector<bool> shuts(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const int p = parentOf(toc, i);
    if (p >= 0 && static_cast<std::size_t>(p) < i) {
      const auto up = static_cast<std::size_t>(p);
      parent_[i] = p;
      sealed_[i] = sealed_[up] || shuts[up];
      open_[i] = open_[up] && !locks[up];
      branchRefused_[i] = branchRefused_[up];
    }
    if (locks[i]) {
      const std::string id = idOf(toc, i);
      const bool isUnlocked = unlocked(id);
      shuts[i] = !isUnlocked;
      if (!isUnlocked && refused_.count(id)) branchRefused_[i] = true;
    }
    if (sealed_[i]) sealedNotes_.insert(std::string(idOf(toc, i)));
  }
}

}  // namespace brenquil
