/*
 * Keeps a book's reading place and bookmarks across runs. On each open it reads the state saved
 * under a key taken from the book's bytes. It waits for the first note shown, then restores dark
 * mode, zoom, entry and scroll through ViewLook and the note view. Later notes shown and dark-mode
 * switches arm a one-second single-shot save, and closing the book saves at once. bookGeneration_,
 * bumped on every open and close, voids restores still queued from an earlier book.
 */
#include "reading/reading_place.h"

#include <QMenu>
#include <QScrollBar>
#include <QTreeView>

#include "book/book_session.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "reading/core/book_key.h"
#include "reading/shortcuts.h"
#include "reading/view_look.h"
#include "richview/rich_view_edit.h"
#include "ui/ansi_text.h"
#include "ui/handler_guard.h"

namespace brenquil {

namespace {
// Each restart of the single-shot timer pushes the write back, so quick browsing writes once.
constexpr int kSaveDelayMs = 1000;
}  // namespace

ReadingPlace::ReadingPlace(QWidget* window, BookSession& book, NoteView& notes, ViewLook& look, Say say)
    : book_(book), notes_(notes), look_(look), say_(std::move(say)) {
  bookmarksMenu_ = new QMenu(tr("书签"), window);
  bookmarksMenu_->setObjectName("BookmarksMenu");
  connect(bookmarksMenu_, &QMenu::aboutToShow, this, [this] { rebuildBookmarksMenu(); });
  saveSoon_.setSingleShot(true);
  saveSoon_.setInterval(kSaveDelayMs);
  connect(&saveSoon_, &QTimer::timeout, this, Guarded([this] { saveState(); }));
  connect(&book_, &BookSession::bookOpened, this, Guarded([this] { bookOpened(); }));
  // The place is saved as the book closes: the views still show it then.
  connect(&book_, &BookSession::bookClosed, this, Guarded([this] { bookClosed(); }));
  // The first note shown after an opening with kept state runs the deferred restore; every later
  // one only arms the save.
  connect(&notes_, &NoteView::noteShown, this, [this] {
    if (pendingRestore_) restoreSoon();
    else saveSoon();
  });
  // The dark mode is part of the saved state, so switching it arms the delayed save too.
  connect(&look_, &ViewLook::darkChanged, this, [this] { saveSoon(); });
}

// ---- where the reader left off ----

void ReadingPlace::setStateFolder(const QString& folder) {
  place_.rememberIn(folder.isEmpty() ? std::nullopt : std::optional<std::filesystem::path>(folder.toStdString()));
}

void ReadingPlace::forgetReadingPositions() {
  saveSoon_.stop();
  place_.forgetAll();
}

void ReadingPlace::saveSoon() {
  // Nothing is armed while the open book is not remembered.
  if (place_.bookRemembered()) saveSoon_.start();
}

QModelIndex ReadingPlace::entryOf(const std::string& noteId) const {
  return noteId.empty() ? QModelIndex() : book_.findEntry(noteId);
}

void ReadingPlace::bookOpened() {
  ++bookGeneration_;
  // The previous book's pending restore, place and bookmarks are dropped before anything is read.
  pendingRestore_.reset();
  place_.close();
  bookmarks_.clear();
  if (!place_.remembering()) return;
  // The key is read from the book's first and last bytes: cheap even for a large book.
  std::string key;
  // The reopened stream lives only for this statement and is dropped once the key is read.
  if (auto reopen = book_.bookReopener())
    if (std::unique_ptr<TStream> bytes = reopen()) key = BookKey(*bytes);
  const std::optional<BookState> state = place_.open(std::move(key));
  if (!state) return;
  bookmarks_.assign(state->bookmarks);
  // A title inside a locked branch is not kept, whoever wrote it.
  bookmarks_.dropTitles([this](const std::string& noteId) {
    // True drops the title; an entry no longer in the book (node below 0) keeps its kept title.
    const int node = book_.tocModel()->nodeOf(entryOf(noteId));
    return node >= 0 && !notes_.visibility()->titleShownToAnyone(static_cast<std::size_t>(node));
  });
  pendingRestore_ = *state;  // once the opening has shown its first note
}

void ReadingPlace::bookClosed() {
  // Saved first, while the views still show the place; the generation bump then voids any restore
  // still queued.
  saveState();
  ++bookGeneration_;
  place_.close();
  bookmarks_.clear();
}

void ReadingPlace::restoreSoon() {
  // Out of the display that showed the opening's note, and never inside another one.
  QTimer::singleShot(0, this, Guarded([this, generation = bookGeneration_] {
    // A restore for an earlier book, one already done, or one after closing returns here.
    if (generation != bookGeneration_ || !pendingRestore_ || !book_.isOpen()) return;
    // While a note is still loading, the restore queues itself again with the same generation.
    if (notes_.NoteLoading()) {
      restoreSoon();
      return;
    }
    // Cleared before restoring, so the noteShown from restore's own OpenEntry arms a save instead
    // of restoring again.
    const BookState state = *std::exchange(pendingRestore_, std::nullopt);
    restore(state);
  }));
}

void ReadingPlace::restore(const BookState& state) {
  look_.setDark(state.dark);
  look_.setZoom(state.zoomPercent);
  const QModelIndex entry = entryOf(state.noteId);
  if (!entry.isValid()) return;
  // An entry already current is not opened again; if opening fails, e.g. its password is refused,
  // the scroll is not applied.
  if (book_.ListTree()->currentIndex() != entry && !notes_.OpenEntry(entry)) return;
  notes_.TxtEdit()->verticalScrollBar()->setValue(state.scroll);
}

std::optional<BookState> ReadingPlace::currentState() const {
  // A state exists while a book is open or its place is remembered.
  if (!book_.isOpen() && !place_.bookRemembered()) return std::nullopt;
  BookState state;
  state.noteId = notes_.CurrentNoteId();
  state.scroll = notes_.TxtEdit()->verticalScrollBar()->value();
  state.zoomPercent = look_.zoom();
  state.dark = look_.dark();
  state.bookmarks = bookmarks_.list();
  return state;
}

void ReadingPlace::saveState() {
  // Stopping the timer keeps a queued save from writing the same state again.
  saveSoon_.stop();
  if (!place_.bookRemembered()) return;
  if (const std::optional<BookState> state = currentState()) place_.save(*state);
}

// ---- bookmarks ----

void ReadingPlace::addBookmark() {
  const NoteNodeData* entry = book_.focusedEntry();
  if (!entry) return;
  // The file outlives this run: a title inside a locked branch is not kept in it.
  const int node = book_.tocModel()->nodeOf(book_.ListTree()->currentIndex());
  const bool keepTitle = node >= 0 && notes_.visibility()->titleShownToAnyone(static_cast<std::size_t>(node));
  // The kept title is UTF-8, the raw bytes when conversion fails, and empty inside a hidden
  // branch.
  Bookmark bookmark{entry->NoteId, keepTitle ? AnsiToUtf8(entry->Title).value_or(entry->Title) : std::string()};
  switch (bookmarks_.add(std::move(bookmark), currentState().value_or(BookState{}))) {
    case Bookmarks::Added::AlreadyThere:
      say_(tr("已在书签中：%1").arg(bookmarkTitle(*bookmarks_.find(entry->NoteId))));
      return;
    case Bookmarks::Added::Full: say_(tr("书签已满，没有加入。")); return;
    case Bookmarks::Added::Added: break;
  }
  // Written at once, so a new bookmark reaches the disk without waiting for the timer.
  saveState();
  say_(tr("已加入书签：%1").arg(bookmarkTitle(bookmarks_.list().back())));
}

void ReadingPlace::removeBookmark(const std::string& noteId) {
  bookmarks_.remove(noteId);
  saveState();
}

void ReadingPlace::rebuildBookmarksMenu() {
  // Rebuilt on each aboutToShow, so titles follow what the current unlocks let this run see.
  bookmarksMenu_->clear();
  QAction* add = bookmarksMenu_->addAction(WithShortcut(tr("加入书签"), KeyCommand::Bookmark), this, Guarded([this] { addBookmark(); }));
  add->setObjectName("AddBookmark");
  add->setEnabled(book_.focusedEntry() != nullptr);
  if (bookmarks_.empty()) return;
  bookmarksMenu_->addSeparator();
  for (const Bookmark& b : bookmarks_.list()) {
    QAction* go = bookmarksMenu_->addAction(bookmarkTitle(b), this, Guarded([this, id = b.noteId] { notes_.OpenEntry(entryOf(id)); }));
    go->setObjectName("Bookmark");
  }
  QMenu* remove = bookmarksMenu_->addMenu(tr("删除书签"));
  remove->setObjectName("RemoveBookmarkMenu");
  for (const Bookmark& b : bookmarks_.list())
    remove->addAction(bookmarkTitle(b), this, Guarded([this, id = b.noteId] { removeBookmark(id); }));
}

QString ReadingPlace::bookmarkTitle(const Bookmark& bookmark) const {
  // The entry's title as the rule lets this run see it; the kept one for an entry gone.
  const QModelIndex entry = entryOf(bookmark.noteId);
  const int node = book_.tocModel()->nodeOf(entry);
  // An entry gone shows its kept title; a hidden one shows a locked placeholder; any other its
  // current title.
  if (node < 0) return QString::fromStdString(bookmark.title);
  if (!notes_.visibility()->titleShown(static_cast<std::size_t>(node))) return tr("（加锁的笔记）");
  return FromAnsi(book_.tocModel()->nodeData(entry)->Title);
}

// ---- opening at a note ----

bool ReadingPlace::openAt(const QString& noteOrPath) {
  // The entry asked for replaces the remembered place; the remembered zoom and dark mode stay.
  if (pendingRestore_) pendingRestore_->noteId.clear();
  // A NoteId is tried first; otherwise the text is a title path, matched only where titles are
  // shown, asking for a locked branch's password on the way.
  QModelIndex entry = entryOf(noteOrPath.toStdString());
  if (!entry.isValid())
    entry = book_.findTitlePath(
        noteOrPath, [this](std::size_t node) { return notes_.visibility()->titleShown(node); },
        [this](const NoteNodeData& locked) { return notes_.NoteUnlocked(locked); });
  return notes_.OpenEntry(entry);
}

}  // namespace brenquil
