/*
 * Decides which search hits may be shown, shared by the reader and the tools. It lists the
 * outline's notes once each and builds title paths. For locked entries, it reads only each note's
 * settings and checks the given passwords to find which ones open. HitPolicy then drops hits whose
 * note has no entry in the outline or whose title the EntryVisibility hides. Visibility has to be
 * computed from the opened set before keep() is called.
 */
#include "search/core/hit_policy.h"

#include <algorithm>

#include "base/code_page.h"
#include "search/core/book_notes.h"

namespace brenquil {

namespace {

// The tools hand over every record; the reader's index makes them as they are walked.
NoteNodeData recordOf(const std::vector<TocNode>& toc, std::size_t i) { return toc[i].data; }
// The same accessors serve both outline forms, so each template below has one body.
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
  // The transparent comparator accepts the string_view ids of the node list without a conversion
  // first.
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
    if (parent >= at) break;
    at = parent;
  }
  std::string path;
  // Titles were collected child-first; reversing them puts the root first, separated by " / ".
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) path += (path.empty() ? "" : " / ") + *it;
  return path;
}

// The locked entries in display order, each with its record.
template <class Each>
void forLockedEntries(const std::vector<TocNode>& toc, const Each& each) {
  // The full node list has to test every node; the index form below walks its prepared list of
  // locked entries.
  for (const TocNode& node : toc)
    if (node.data.locked()) each(node.data);
}
template <class Each>
void forLockedEntries(const TocIndex& toc, const Each& each) {
  for (const std::uint32_t i : toc.lockedEntries()) each(toc.record(i));
}

template <class Toc>
std::set<std::string, std::less<>> entriesOpenedBy(TBaseArchiver& book, const Toc& toc,
                                                   const std::vector<std::string>& passwords,
                                                   const NoteLockSeen& seen) {
  std::set<std::string, std::less<>> opened;
  forLockedEntries(toc, [&](const NoteNodeData& data) {
    // A note listed under several locked entries is read only once.
    if (opened.count(data.NoteId)) return;
    BookNote note;
    try {
      // Only the settings are read, which is enough for the lock state. A note that cannot be read
      // stays out of the opened set, so its entries stay hidden.
      note = ReadBookNote(book, data, NoteParts::Settings);
    } catch (const std::exception&) {
      return;
    }
    // The callback learns the note's real lock state, which may differ from the outline's mark or
    // from a stored index.
    if (seen) seen(data.NoteId, note.text.locked);
    // A note whose settings carry no password counts as opened even though the outline marked it
    // locked.
    if (!note.text.locked || PasswordOpens(note, passwords)) opened.insert(data.NoteId);
  });
  return opened;
}

}  // namespace

std::vector<NoteNodeData> NotesInOutlineOrder(const std::vector<TocNode>& toc) { return notesInOutlineOrder(toc); }
std::vector<NoteNodeData> NotesInOutlineOrder(const TocIndex& toc) { return notesInOutlineOrder(toc); }
std::string TitlePath(const std::vector<TocNode>& toc, std::size_t entry) { return titlePath(toc, entry); }
std::string TitlePath(const TocIndex& toc, std::size_t entry) { return titlePath(toc, entry); }

// The first-entry table is shared, so copies of a policy share one lookup.
HitPolicy::HitPolicy(const std::vector<TocNode>& toc) : first_(std::make_shared<const FirstEntries>(toc)) {}
HitPolicy::HitPolicy(const TocIndex& toc) : first_(std::make_shared<const FirstEntries>(toc)) {}
HitPolicy::HitPolicy(std::shared_ptr<const FirstEntries> first) : first_(std::move(first)) {}

// Maps a note id to its first outline entry; no value when the outline does not list the note.
std::optional<std::size_t> HitPolicy::entryOf(std::string_view noteId) const { return first_->find(noteId); }

SearchOptions HitPolicy::options(const EntryVisibility& visibility, std::size_t limit) {
  return SearchOptionsFor(visibility, limit);
}

void HitPolicy::keep(SearchResult& result, const EntryVisibility& visibility) const {
  auto& hits = result.hits;
  const auto dropped = std::remove_if(hits.begin(), hits.end(), [&](const SearchHit& hit) {
    const std::optional<std::size_t> entry = entryOf(hit.noteId);
    // A hit is dropped when its note is not in the outline or its entry's title is hidden.
    return !entry || !visibility.titleShown(*entry);
  });
  // min keeps total from wrapping below zero when it was smaller than the number of hits dropped.
  result.total -= std::min(result.total, static_cast<std::size_t>(hits.end() - dropped));
  hits.erase(dropped, hits.end());
}

bool PasswordOpens(const BookNote& note, const std::vector<std::string>& passwords) {
  // Each password is tried in turn; an unlocked note matches at once.
  return std::any_of(passwords.begin(), passwords.end(),
                     [&](const std::string& typed) { return NotePasswordMatches(note, typed); });
}

std::set<std::string, std::less<>> EntriesOpenedBy(TBaseArchiver& book, const std::vector<TocNode>& toc,
                                                   const std::vector<std::string>& passwords,
                                                   const NoteLockSeen& seen) {
  return entriesOpenedBy(book, toc, passwords, seen);
}
std::set<std::string, std::less<>> EntriesOpenedBy(TBaseArchiver& book, const TocIndex& toc,
                                                   const std::vector<std::string>& passwords,
                                                   const NoteLockSeen& seen) {
  return entriesOpenedBy(book, toc, passwords, seen);
}

EntryVisibility OutlineVisibility(TBaseArchiver& book, const std::vector<TocNode>& toc,
                                  const std::vector<std::string>& passwords) {
  // The node-list form takes the opened set directly.
  return EntryVisibility(toc, EntriesOpenedBy(book, toc, passwords));
}
EntryVisibility OutlineVisibility(TBaseArchiver& book, const TocIndex& toc, const std::vector<std::string>& passwords) {
  BookUnlocks unlocks;
  // The index form records each opened note as an unlock, which its EntryVisibility takes instead
  // of a set.
  for (const std::string& id : EntriesOpenedBy(book, toc, passwords)) unlocks.unlock(id);
  return EntryVisibility(toc, unlocks);
}

}  // namespace brenquil
