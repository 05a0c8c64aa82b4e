#pragma once

// The bookmarks of the open book, in menu order: at most one per NoteId, and never more than
// the book's state file keeps (reading_state.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/core/reading_state.h"

namespace brenquil {

class Bookmarks {
 public:
  enum class Added {
    Added,         // at the end of the list
    AlreadyThere,  // its NoteId was marked before: the list is unchanged
    Full,          // the state file would break its limits with it: the list is unchanged
  };

  const std::vector<Bookmark>& list() const { return list_; }
  bool empty() const { return list_.empty(); }

  // The bookmarks of a state read back, replacing any there were.
  void assign(std::vector<Bookmark> bookmarks) { list_ = std::move(bookmarks); }
  void clear() { list_.clear(); }

  // The bookmark of `noteId`; null when there is none.
  const Bookmark* find(std::string_view noteId) const;

  // Adds `bookmark` unless its NoteId is there, or `state` (the rest of the book's state; its
  // own bookmarks are ignored) would not be read back with the longer list.
  Added add(Bookmark bookmark, BookState state);

  // Removes the bookmark of `noteId`; false when there was none.
  bool remove(std::string_view noteId);

  // Empties the title of every bookmark whose NoteId `hidden` names, so the file keeps none.
  void dropTitles(const std::function<bool(const std::string& noteId)>& hidden);

 private:
  std::vector<Bookmark> list_;
};

}  // namespace brenquil
