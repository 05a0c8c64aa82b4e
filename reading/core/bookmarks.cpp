/*
 * Keeps the bookmark list in menu order. add rejects a duplicate NoteId, then checks the
 * lengthened list inside a copy of the book's state before committing it, so a list that
 * BookStateProblem would refuse never forms.
 */
#include "reading/core/bookmarks.h"

#include <algorithm>

namespace brenquil {

const Bookmark* Bookmarks::find(std::string_view noteId) const {
  const auto it = std::ranges::find(list_, noteId, &Bookmark::noteId);
  return it == list_.end() ? nullptr : &*it;
}

Bookmarks::Added Bookmarks::add(Bookmark bookmark, BookState state) {
  if (find(bookmark.noteId)) return Added::AlreadyThere;
  // `state` is taken by value, so replacing its bookmarks touches nothing of the caller's. The
  // same limit check as save is applied to the candidate list.
  state.bookmarks = list_;
  state.bookmarks.push_back(bookmark);
  if (BookStateProblem(state)) return Added::Full;
  list_.push_back(std::move(bookmark));
  return Added::Added;
}

bool Bookmarks::remove(std::string_view noteId) {
  // erase_if returns how many bookmarks were removed, and add keeps at most one per NoteId.
  return std::erase_if(list_, [&](const Bookmark& b) { return b.noteId == noteId; }) > 0;
}

void Bookmarks::dropTitles(const std::function<bool(const std::string& noteId)>& hidden) {
  for (Bookmark& b : list_)
    if (hidden(b.noteId)) b.title.clear();
}

}  // namespace brenquil
