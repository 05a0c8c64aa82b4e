#pragma once

// What a locked entry may show: the one rule that the tree, the title filter, the search (reader
// and tool, index and scan, snippets and marks), history, the book in order, bookmarks, --note,
// PDF export and the background indexer all ask.
//
// Two locks guard a book. An entry whose LockFlags start with "1" is a locked entry: its branch
// (every entry below it) opens only once its note has been shown, i.e. its password given. A note
// with its own password is a locked note: its text shows only once that password is given. Given
// the table of contents and what this run has unlocked in this book:
//   - an entry's title may be shown unless a locked entry above it is still locked: what lies
//     inside a locked branch is behind its password. A locked entry's own title shows (the tree
//     shows it with its padlock);
//   - an entry's text (its note and pop-up note, a snippet, a match marked, a quote in a file)
//     may be shown when its title may and its note is not locked or has been unlocked;
//   - a note listed under several entries shows its text only when none of them is sealed.
// Whether a note is locked is the note's own word, read when it is shown or quoted: an index
// that says otherwise is older than the note.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book/core/toc.h"

namespace brenquil {

// The entries this run has unlocked in one book, and those whose password was refused last time
// it was asked. Keyed by the book: a record used for another book forgets everything first, so
// an unlocked NoteId never unlocks the note of the same id in the next book.
class BookUnlocks {
 public:
  // The book this record is about from now on (any number that tells books apart, a new one
  // for every opening); another book than before starts with nothing.
  void useBook(std::uint64_t book);
  std::uint64_t book() const { return book_; }

  // A locked entry's or note's password was given (or a locked entry opened without one).
  void unlock(const std::string& noteId);
  // Its password was refused or cancelled; an unlocked note stays unlocked in this run.
  void refuse(const std::string& noteId);
  bool unlocked(std::string_view noteId) const { return unlocked_.find(noteId) != unlocked_.end(); }
  bool refused(std::string_view noteId) const { return refused_.find(noteId) != refused_.end(); }
  const std::set<std::string, std::less<>>& unlockedIds() const { return unlocked_; }
  const std::set<std::string, std::less<>>& refusedIds() const { return refused_; }
  // Goes up with every change, so that a caller can keep what it derived from the record.
  std::uint64_t version() const { return version_; }

 private:
  std::uint64_t book_ = 0;
  std::uint64_t version_ = 0;
  std::set<std::string, std::less<>> unlocked_, refused_;
};

// The rule for a note's text from its three facts: inside a locked branch still locked
// (`sealed`), locked by its own password, unlocked in this run.
inline bool NoteTextShown(bool sealed, bool noteLocked, bool unlocked) { return !sealed && (!noteLocked || unlocked); }

// The rule over one table of contents and one book's unlocks, worked out once: O(entries) to
// make, reading the lines of the locked entries and of the entries inside their branches only;
// O(1) to ask by entry, O(log n) by NoteId.
class EntryVisibility {
 public:
  // No outline: only the notes' own locks count (for callers that search notes without one).
  explicit EntryVisibility(std::set<std::string, std::less<>> unlocked = {});
  EntryVisibility(const TocIndex& toc, const BookUnlocks& unlocks);
  EntryVisibility(const std::vector<TocNode>& toc, std::set<std::string, std::less<>> unlocked,
                  std::set<std::string, std::less<>> refused = {});

  // The title of entry `entry` (display order).
  bool titleShown(std::size_t entry) const { return entry < sealed_.size() && !sealed_[entry]; }
  // The text of the note `noteId`, given whether the note itself says it is locked.
  bool textShown(std::string_view noteId, bool noteLocked) const {
    return NoteTextShown(sealedNotes_.find(noteId) != sealedNotes_.end(), noteLocked, unlocked(noteId));
  }
  // The title of `entry` to someone who has unlocked nothing: what a file that outlives this
  // run (the reading state) may keep.
  bool titleShownToAnyone(std::size_t entry) const { return entry < open_.size() && open_[entry]; }
  // The entry `entry`, whose note is `noteId`, lies behind a password refused in this run (its
  // note's own, or a locked entry's above it) and not given since: walks through the book pass
  // it over without asking again.
  bool behindRefusal(std::size_t entry, std::string_view noteId) const;

  bool unlocked(std::string_view noteId) const { return unlocked_.find(noteId) != unlocked_.end(); }
  const std::set<std::string, std::less<>>& unlockedIds() const { return unlocked_; }
  // The notes whose text stays hidden whatever the note says: inside a locked branch.
  const std::set<std::string, std::less<>>& sealedNotes() const { return sealedNotes_; }

 private:
  template <class Toc>
  void build(const Toc& toc);

  std::set<std::string, std::less<>> unlocked_, refused_;
  std::vector<bool> sealed_;         // by entry: a locked entry above it is still locked
  std::vector<bool> open_;           // by entry: no locked entry above it at all
  std::vector<bool> branchRefused_;  // by entry: its branch is shut by a refusal
  std::vector<std::int32_t> parent_; // by entry; -1 at the top level
  std::set<std::string, std::less<>> sealedNotes_;
};

}  // namespace brenquil
