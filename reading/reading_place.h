#pragma once

// ReadingPlace: where the reader is in a book. It remembers where the reader left off in each
// book (the note, its scroll position, the zoom and the dark mode) and puts the reader back there
// when the book opens again, keeps the book's bookmarks (Ctrl+D) and opens a book at a note
// named on the command line (--note). The saved place and the bookmark list themselves are
// Qt-free, in reading/core/.
#include <QModelIndex>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "reading/core/bookmarks.h"
#include "reading/core/reading_state.h"
#include "reading/core/saved_place.h"

class QMenu;
class QWidget;

namespace brenquil {

class BookSession;
class NoteView;
class ViewLook;

class ReadingPlace : public QObject {
  Q_OBJECT
 public:
  // Says why nothing happened, on the window's notice line.
  using Say = std::function<void(const QString&)>;
  // The bookmarks menu belongs to `window`; the zoom and the dark mode kept are `look`'s.
  ReadingPlace(QWidget* window, BookSession& book, NoteView& notes, ViewLook& look, Say say);

  // ---- where the reader left off ----
  // Remembers books in `folder`; an empty folder remembers nothing (--no-remember).
  void setStateFolder(const QString& folder);
  bool remembering() const { return place_.remembering(); }
  // The state of the open book as it would be saved now; nothing without a book.
  std::optional<BookState> currentState() const;
  // Saves the open book's state at once (also done a moment after each note is shown or the
  // dark mode switched, and when the book closes).
  void saveState();
  // Forgets every remembered book and remembers nothing more in this session.
  void forgetReadingPositions();

  // ---- bookmarks ----
  // Ctrl+D: the current entry joins the bookmarks; removing one by its NoteId.
  void addBookmark();
  void removeBookmark(const std::string& noteId);
  // The bookmarks menu: add, the bookmarks (choosing one shows its note), remove.
  QMenu* bookmarksMenu() const { return bookmarksMenu_; }

  // ---- opening at a note ----
  // Shows the entry named by `noteOrPath`: a NoteId, or else a title path "Title/Sub title";
  // false when there is none. Replaces the remembered place of this opening.
  bool openAt(const QString& noteOrPath);

 private:
  void bookOpened();
  void bookClosed();
  void restore(const BookState& state);
  void restoreSoon();
  void saveSoon();
  void rebuildBookmarksMenu();
  QModelIndex entryOf(const std::string& noteId) const;
  QString bookmarkTitle(const Bookmark& bookmark) const;

  BookSession& book_;
  NoteView& notes_;
  ViewLook& look_;
  Say say_;
  QMenu* bookmarksMenu_;
  SavedPlace place_;
  Bookmarks bookmarks_;  // of the open book
  std::optional<BookState> pendingRestore_;
  QTimer saveSoon_;
  int bookGeneration_ = 0;
};

}  // namespace brenquil
