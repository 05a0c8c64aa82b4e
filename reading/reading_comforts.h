#pragma once

// ReadingComforts: what a reader reaches for while reading, beside the book's own features:
// back and forward (Alt+Left, Alt+Right, the mouse's side buttons), the book read in order
// (Ctrl+Page Down, Ctrl+Page Up; Space and Shift+Space page on into the next note), zoom
// (Ctrl+Plus, Ctrl+Minus, Ctrl+0, Ctrl+wheel), the dark reading mode (Ctrl+Shift+D), where the
// reader left off in each book with its bookmarks (Ctrl+D), opening a book at a note, printing
// and export. Its keys are registered by the window from reading/shortcuts.h.
#include <QModelIndex>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "reading/core/bookmarks.h"
#include "reading/core/reading_state.h"
#include "reading/core/saved_place.h"
#include "ui/services.h"

class QLabel;
class QMenu;
class QWidget;

namespace brenquil {

class BookSession;
class NoteHistory;
class NoteView;

class ReadingComforts : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinZoom = 50, kMaxZoom = 300;

  // Says why nothing happened, on the window's notice line.
  using Say = std::function<void(const QString&)>;
  // The mouse's side buttons act in `window`; the empty window's hint sits in `notePane`. The
  // keys are the window's (reading/shortcuts.h).
  ReadingComforts(QWidget* window, QWidget* notePane, BookSession& book, NoteView& notes, const Services& services,
                  Say say);
  ~ReadingComforts() override;

  NoteHistory& history() const { return *history_; }

  // ---- where the reader left off ----
  // Remembers books in `folder`; an empty folder remembers nothing (--no-remember).
  void setStateFolder(const QString& folder);
  bool remembering() const { return place_.remembering(); }
  // The state of the open book as it would be saved now; nothing without a book.
  std::optional<BookState> currentState() const;
  // Saves the open book's state at once (also done a moment after each note is shown and
  // when the book closes).
  void saveState();
  // Forgets every remembered book and remembers nothing more in this session.
  void forgetReadingPositions();
  // Ctrl+D: the current entry joins the bookmarks; removing one by its NoteId.
  void addBookmark();
  void removeBookmark(const std::string& noteId);
  // The bookmarks menu: add, the bookmarks (choosing one shows its note), remove.
  QMenu* bookmarksMenu() const { return bookmarksMenu_; }

  // ---- opening at a note ----
  // Shows the entry named by `noteOrPath`: a NoteId, or else a title path "Title/Sub title";
  // false when there is none. Replaces the remembered place of this opening.
  bool openAt(const QString& noteOrPath);

  // ---- paper ----
  // Ctrl+P: the shown note to a printer chosen in the print dialog.
  void printNote();
  // "Export to PDF…": the shown note, or its entry with the whole branch below it, to a PDF
  // file chosen in the save dialog.
  void exportPdf(bool withBranch);

  // ---- the empty window ----
  // The window without a book shows how to open one.
  void showEmptyHint(bool show);
  QLabel* emptyHint() const { return emptyHint_; }
  // The frame's colour, for the hint.
  void setAccent(const QColor& accent);

  // ---- dark reading mode ----
  bool dark() const { return dark_; }
  void setDark(bool on);

  // ---- the book in order ----
  // Shows the next (or previous) entry of the table of contents, depth first, passing over
  // entries behind a password refused in this run; true when one was shown.
  bool stepEntry(bool forward);
  // Space: a page further; at the note's end, the next entry from its top. Shift+Space back,
  // into the previous entry at its end.
  void pageOn(bool forward);

  // ---- zoom ----
  int zoom() const { return zoom_; }
  // Sets the zoom of the note and the pop-up note, clamped to 50–300 %.
  void setZoom(int percent);
  void zoomStep(int direction);  // +1, -1, 0 back to 100 %

 signals:
  // The dark mode was switched: the window changes its frame.
  void darkChanged(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void bookOpened();
  void restore(const BookState& state);
  void restoreSoon();
  void rebuildBookmarksMenu();
  QModelIndex entryOf(const std::string& noteId) const;
  QString bookmarkTitle(const Bookmark& bookmark) const;

  void placeHint();

  QWidget* window_;
  QWidget* pane_;
  Services services_;
  Say say_;
  QLabel* emptyHint_;
  BookSession& book_;
  NoteView& notes_;
  NoteHistory* history_;
  QMenu* bookmarksMenu_;
  int zoom_ = 100;
  bool dark_ = false;
  SavedPlace place_;
  Bookmarks bookmarks_;                  // of the open book
  std::optional<BookState> pendingRestore_;
  QTimer saveSoon_;
  int bookGeneration_ = 0;
};

}  // namespace brenquil
