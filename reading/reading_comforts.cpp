/*
 * Gathers the reader's conveniences around one book session and its note view: zoom and dark
 * colours pushed into both rich views, paging and stepping through the table of contents,
 * bookmarks, the remembered place, printing, PDF export and the empty-window hint. The book's open
 * and close signals drive the remembered place. Opening reads the book's saved state and holds it
 * in pendingRestore_ until the first note is shown, then restores it on a zero-delay timer. Later
 * notes shown arm a one-second save timer while the book is remembered. bookGeneration_, bumped on
 * every open and close, makes a deferred restore from an earlier book do nothing.
 */
#include "reading/reading_comforts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include "book/book_session.h"
#include "book/note_view.h"
#include "base/code_page.h"
#include "book/toc_model.h"
#include "reading/core/book_key.h"
#include "reading/core/dark_colours.h"
#include "reading/note_export.h"
#include "reading/note_history.h"
#include "reading/shortcuts.h"
#include "richview/rich_view_edit.h"
#include "ui/ansi_text.h"
#include "ui/handler_guard.h"

namespace brenquil {

namespace {
// The zoom steps, as readers know them from browsers.
constexpr int kZoomSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
// Delay between a note being shown (or dark mode switched) and its state being written; each
// restart of the single-shot timer pushes the write back, so quick browsing through many notes
// writes only once.
constexpr int kSaveDelayMs = 1000;

// ToQ and FromQ convert between the dark colour functions' Rgb and QColor; only red, green and
// blue cross over, so alpha is dropped one way and opaque the other.
QColor ToQ(Rgb c) { return QColor(c.r, c.g, c.b); }
Rgb FromQ(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
}
}  // namespace

// history_ starts without a parent; the setParent(this) below makes this object own and delete it.
ReadingComforts::ReadingComforts(QWidget* window, QWidget* notePane, BookSession& book, NoteView& notes,
                                 const Services& services, Say say)
    : window_(window), pane_(notePane), services_(services), say_(std::move(say)), book_(book), notes_(notes),
      history_(new NoteHistory(book, notes)) {
  // The hint is a child of the note pane, hidden until showEmptyHint(true); the pane's Resize
  // events keep it centred through placeHint.
  emptyHint_ = new QLabel(notePane);
  emptyHint_->setObjectName("EmptyHint");
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  emptyHint_->setText(tr(
      "<p style='font-size:16pt'><b>打开一本笔记库</b></p>"
      "<p>把 <b>.bbg</b> 文件拖到这里，<br>或按 <b>Ctrl+O</b>，<br>或在窗口上点右键，选“打开笔记库BBG”。</p>"
      "<p>F1 列出全部快捷键。</p>"));
  emptyHint_->hide();
  // A default accent, so the hint has its colours before the window sets its own.
  setAccent(QColor(0x5b, 0x7d, 0xb1));
  // Only the pane's Resize matters here: eventFilter answers it first and returns false, so the
  // pane still resizes as usual.
  notePane->installEventFilter(this);
  history_->setParent(this);
  // The mouse's side buttons act wherever the pointer is in the window; Ctrl+wheel where the
  // note is, Space in the note and in the outline.
  qApp->installEventFilter(this);

  bookmarksMenu_ = new QMenu(tr("书签"), window);
  bookmarksMenu_->setObjectName("BookmarksMenu");
  connect(bookmarksMenu_, &QMenu::aboutToShow, this, [this] { rebuildBookmarksMenu(); });
  saveSoon_.setSingleShot(true);
  saveSoon_.setInterval(kSaveDelayMs);
  connect(&saveSoon_, &QTimer::timeout, this, Guarded([this] { saveState(); }));
  // A book opened: the hint goes away and bookOpened reads what was kept for this book.
  connect(&book_, &BookSession::bookOpened, this, Guarded([this] {
    showEmptyHint(false);
    bookOpened();
  }));
  // The place is saved as the book closes: the views still show it then.
  connect(&book_, &BookSession::bookClosed, this, Guarded([this] {
    saveState();
    // Bumping the generation makes any restore still queued by restoreSoon return without acting
    // on the closed book.
    ++bookGeneration_;
    place_.close();
    bookmarks_.clear();
  }));
  // The first note shown after an opening with kept state runs the deferred restore; restore
  // clears pendingRestore_ first, so later notes only arm the save timer.
  connect(&notes_, &NoteView::noteShown, this, [this] {
    if (pendingRestore_) restoreSoon();
    else if (place_.bookRemembered()) saveSoon_.start();
  });
}

// Undoes the application-wide filter installed by the constructor.
ReadingComforts::~ReadingComforts() { qApp->removeEventFilter(this); }

// ---- the book in order ----

bool ReadingComforts::stepEntry(bool forward) {
  const TocModel* model = book_.tocModel();
  const int count = model->nodeCount();
  if (!book_.isOpen() || count == 0) return false;
  // Reading on passes through the notes this run has opened without asking again.
  const NoteView::KeepUnlocked keep(notes_);
  // If no entry is current and nodeOf gives -1, a forward walk starts at node 0 and a backward one
  // stops at once at -2.
  const int from = model->nodeOf(book_.ListTree()->currentIndex());
  // Entries behind a password refused in this run are passed over without asking again.
  const auto passable = [&](const NoteNodeData& locked) {
    return !notes_.unlocks().refused(locked.NoteId) && notes_.NoteUnlocked(locked);
  };
  // Nodes are in display order, depth first, so one step either way is the next or previous entry
  // of the outline.
  for (int node = from + (forward ? 1 : -1); node >= 0 && node < count; node += forward ? 1 : -1) {
    // Entries the visibility rule puts behind an earlier refusal are passed over before any prompt
    // is shown.
    if (notes_.visibility()->behindRefusal(static_cast<std::size_t>(node), model->entry(node).noteId())) continue;
    const QModelIndex entry = model->indexOfNode(node);
    // A locked branch above that is not opened skips only this node; the walk goes on with the
    // next one.
    if (!book_.openBranchesAbove(entry, passable)) continue;
    // The walk stops at the first reachable entry and returns whether clicking it showed the note.
    return book_.clickEntry(entry);
  }
  return false;
}

void ReadingComforts::pageOn(bool forward) {
  QScrollBar* bar = notes_.TxtEdit()->verticalScrollBar();
  // The comparisons use >= and <=, so a note too short to scroll (range 0 to 0) counts as at both
  // ends and Space moves straight to the next entry.
  const bool atEnd = forward ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
  if (!atEnd) {
    bar->triggerAction(forward ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
    return;
  }
  if (!stepEntry(forward)) return;
  QScrollBar* shown = notes_.TxtEdit()->verticalScrollBar();
  // Forward lands at the new note's top; backward at its bottom, so Shift+Space reads on backwards
  // without jumping to the previous note's start.
  shown->setValue(forward ? shown->minimum() : shown->maximum());
}

// ---- zoom ----

void ReadingComforts::setZoom(int percent) {
  // Clamped first, e.g. 40 becomes 50 and 400 becomes 300, then written to the main note view and
  // the pop-up view.
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  // The views keep their options for every note shown later.
  for (RichViewEdit* view : {notes_.TxtEdit(), notes_.TxtEditBLT()}) {
    ViewOptions options = view->GetViewOptions();
    // A view already at this zoom is left alone, so SetViewOptions runs only when something
    // changes.
    if (options.zoom == zoom_ / 100.0) continue;
    options.zoom = zoom_ / 100.0;
    view->SetViewOptions(options);
  }
}

// Walks kZoomSteps from the current zoom, which need not be a step: at 105, up gives 110 and down
// gives 100. At 300 up finds no larger step and next stays 300; at 50 down likewise stays 50.
void ReadingComforts::zoomStep(int direction) {
  if (direction == 0) {
    setZoom(100);
    return;
  }
  int next = zoom_;
  if (direction > 0) {
    for (const int step : kZoomSteps)
      if (step > zoom_) { next = step; break; }
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
      if (*it < zoom_) { next = *it; break; }
  }
  setZoom(next);
}

// Two kinds of watched object come through here: the note pane (for Resize only) and every object
// in the application through the qApp filter.
bool ReadingComforts::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_) {
    if (event->type() == QEvent::Resize) placeHint();
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      // Presses in other top-level windows, such as dialogs, are left to them.
      if (!widget || widget->window() != window_) return false;
      if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton) return false;
      const bool back = mouse->button() == Qt::BackButton;
      // The press is consumed even when there is nowhere to go, so no widget in the window sees
      // the side buttons; whether a step happened is not used here.
      RunGuarded([this, back] { back ? history_->back() : history_->forward(); });
      return true;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // A wheel turned without Ctrl scrolls as usual.
      if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
      // Only over the two note views' viewports, where the wheel events arrive. One zoom step per
      // event whatever the delta's size; a purely horizontal wheel (y delta 0) is still swallowed,
      // with no zoom.
      if (watched != notes_.TxtEdit()->viewport() && watched != notes_.TxtEditBLT()->viewport()) return false;
      const int delta = wheel->angleDelta().y();
      if (delta != 0) RunGuarded([this, delta] { zoomStep(delta > 0 ? 1 : -1); });
      return true;
    }
    case QEvent::KeyPress: {
      // Space pages the note from the outline too: the tree has no use for it.
      if (watched != notes_.TxtEdit() && watched != book_.ListTree()) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      // Space with any modifier besides Shift, e.g. Ctrl+Space, passes through untouched.
      if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::ShiftModifier)) return false;
      const bool forward = !(key->modifiers() & Qt::ShiftModifier);
      RunGuarded([this, forward] { pageOn(forward); });
      return true;
    }
    default: return false;
  }
}

// ---- where the reader left off ----

void ReadingComforts::setStateFolder(const QString& folder) {
  // An empty folder is passed on as no folder, so nothing is remembered.
  place_.rememberIn(folder.isEmpty() ? std::nullopt : std::optional<std::filesystem::path>(folder.toStdString()));
}

void ReadingComforts::forgetReadingPositions() {
  // Stopping the timer first keeps a queued save from writing again after everything is forgotten.
  saveSoon_.stop();
  place_.forgetAll();
}

QModelIndex ReadingComforts::entryOf(const std::string& noteId) const {
  // An empty NoteId gives an invalid index without searching the book.
  return noteId.empty() ? QModelIndex() : book_.findEntry(noteId);
}

// Everything of the previous book is reset before anything is read, also when nothing is
// remembered in this session.
void ReadingComforts::bookOpened() {
  ++bookGeneration_;
  pendingRestore_.reset();
  place_.close();
  bookmarks_.clear();
  if (!place_.remembering()) return;
  // The key is read from the book's first and last bytes: cheap even for a large book.
  std::string key;
  // The reopened stream lives only for this statement and is dropped once the key is read.
  if (auto reopen = book_.bookReopener())
    if (std::unique_ptr<TStream> bytes = reopen()) key = BookKey(*bytes);
  // No state means nothing was kept for this book; the opening then shows its note as usual.
  const std::optional<BookState> state = place_.open(std::move(key));
  if (!state) return;
  bookmarks_.assign(state->bookmarks);
  // A title inside a locked branch is not kept, whoever wrote it.
  bookmarks_.dropTitles([this](const std::string& noteId) {
    // The predicate returns true for titles to drop; an entry no longer in the book (node below 0)
    // keeps its kept title.
    const int node = book_.tocModel()->nodeOf(entryOf(noteId));
    return node >= 0 && !notes_.visibility()->titleShownToAnyone(static_cast<std::size_t>(node));
  });
  pendingRestore_ = *state;  // once the opening has shown its first note
}

void ReadingComforts::restoreSoon() {
  // Out of the display that showed the opening's note, and never inside another one.
  QTimer::singleShot(0, this, Guarded([this, generation = bookGeneration_] {
    // A restore queued for an earlier book, one already done or one after the book closed returns
    // here.
    if (generation != bookGeneration_ || !pendingRestore_ || !book_.isOpen()) return;
    // While a note is still loading, the restore queues itself again with the same generation and
    // tries on the next turn of the event loop.
    if (notes_.NoteLoading()) {
      restoreSoon();
      return;
    }
    // pendingRestore_ is cleared before restoring, so the noteShown that restore's own OpenEntry
    // causes arms a save instead of restoring again.
    const BookState state = *std::exchange(pendingRestore_, std::nullopt);
    restore(state);
  }));
}

void ReadingComforts::restore(const BookState& state) {
  // Dark mode and zoom are restored even when the kept entry is gone from the book.
  if (state.dark != dark_) setDark(state.dark);
  setZoom(state.zoomPercent);
  const QModelIndex entry = entryOf(state.noteId);
  if (!entry.isValid()) return;
  // An entry the opening already shows is not opened again; if OpenEntry fails, e.g. its password
  // is refused, the scroll position is not applied.
  if (book_.ListTree()->currentIndex() != entry && !notes_.OpenEntry(entry)) return;
  notes_.TxtEdit()->verticalScrollBar()->setValue(state.scroll);
}

// A state exists while a book is open or while its place is remembered; otherwise there is nothing
// to save.
std::optional<BookState> ReadingComforts::currentState() const {
  if (!book_.isOpen() && !place_.bookRemembered()) return std::nullopt;
  BookState state;
  state.noteId = notes_.CurrentNoteId();
  state.scroll = notes_.TxtEdit()->verticalScrollBar()->value();
  state.zoomPercent = zoom_;
  state.dark = dark_;
  state.bookmarks = bookmarks_.list();
  return state;
}

void ReadingComforts::saveState() {
  // The timer is stopped first so a pending delayed save does not write the same state again.
  saveSoon_.stop();
  if (!place_.bookRemembered()) return;
  if (const std::optional<BookState> state = currentState()) place_.save(*state);
}

void ReadingComforts::addBookmark() {
  const NoteNodeData* entry = book_.focusedEntry();
  if (!entry) return;
  // The file outlives this run: a title inside a locked branch is not kept in it.
  const int node = book_.tocModel()->nodeOf(book_.ListTree()->currentIndex());
  const bool keepTitle = node >= 0 && notes_.visibility()->titleShownToAnyone(static_cast<std::size_t>(node));
  // The title is kept in UTF-8, the raw bytes when conversion fails, and empty when the entry lies
  // where a password hides it.
  Bookmark bookmark{entry->NoteId, keepTitle ? AnsiToUtf8(entry->Title).value_or(entry->Title) : std::string()};
  // The current state goes along with the bookmark; without one a default BookState stands in.
  switch (bookmarks_.add(std::move(bookmark), currentState().value_or(BookState{}))) {
    case Bookmarks::Added::AlreadyThere:
      // find is asked only on AlreadyThere, when the bookmark exists.
      say_(tr("已在书签中：%1").arg(bookmarkTitle(*bookmarks_.find(entry->NoteId))));
      return;
    case Bookmarks::Added::Full: say_(tr("书签已满，没有加入。")); return;
    case Bookmarks::Added::Added: break;
  }
  // Saved at once rather than through the timer, so the new bookmark is on disk straight away.
  saveState();
  say_(tr("已加入书签：%1").arg(bookmarkTitle(bookmarks_.list().back())));
}

void ReadingComforts::removeBookmark(const std::string& noteId) {
  bookmarks_.remove(noteId);
  saveState();
}

void ReadingComforts::rebuildBookmarksMenu() {
  // Rebuilt on every aboutToShow, so titles follow what the current unlocks let this run see.
  bookmarksMenu_->clear();
  QAction* add = bookmarksMenu_->addAction(WithShortcut(tr("加入书签"), KeyCommand::Bookmark), this, Guarded([this] { addBookmark(); }));
  add->setObjectName("AddBookmark");
  add->setEnabled(book_.focusedEntry() != nullptr);
  if (bookmarks_.empty()) return;
  bookmarksMenu_->addSeparator();
  for (const Bookmark& b : bookmarks_.list()) {
    // Each action holds its own copy of the NoteId, so removing bookmarks later leaves the lambda
    // valid.
    QAction* go = bookmarksMenu_->addAction(bookmarkTitle(b), this, Guarded([this, id = b.noteId] { notes_.OpenEntry(entryOf(id)); }));
    go->setObjectName("Bookmark");
  }
  QMenu* remove = bookmarksMenu_->addMenu(tr("删除书签"));
  remove->setObjectName("RemoveBookmarkMenu");
  for (const Bookmark& b : bookmarks_.list())
    remove->addAction(bookmarkTitle(b), this, Guarded([this, id = b.noteId] { removeBookmark(id); }));
}

QString ReadingComforts::bookmarkTitle(const Bookmark& bookmark) const {
  // The entry's title as the rule lets this run see it; the kept one for an entry gone.
  const QModelIndex entry = entryOf(bookmark.noteId);
  const int node = book_.tocModel()->nodeOf(entry);
  // Three cases: an entry gone shows its kept title, one whose title is hidden shows a locked
  // placeholder, any other shows its current title.
  if (node < 0) return QString::fromStdString(bookmark.title);
  if (!notes_.visibility()->titleShown(static_cast<std::size_t>(node))) return tr("（加锁的笔记）");
  return FromAnsi(book_.tocModel()->nodeData(entry)->Title);
}

// ---- opening at a note ----

bool ReadingComforts::openAt(const QString& noteOrPath) {
  // The entry asked for replaces the remembered place; the remembered zoom and dark mode stay.
  if (pendingRestore_) pendingRestore_->noteId.clear();
  // A NoteId is tried first; only when no entry has it is the text read as a title path.
  const TocModel* model = book_.tocModel();
  QModelIndex entry = entryOf(noteOrPath.toStdString());
  if (!entry.isValid()) {
    // A title path: each part a title, from the top level down.
    const QStringList parts = noteOrPath.split('/', Qt::SkipEmptyParts);
    QModelIndex parent;
    for (const QString& part : parts) {
      // The titles inside a locked branch are matched only once its password is given, asked
      // whether or not the next title is there.
      const int above = model->nodeOf(parent);
      // At the top level (no parent, above below 0) there are no children to check and no password
      // is asked.
      const auto inside = above < 0 ? std::span<const std::int32_t>() : model->toc().children(above);
      // A parent whose first child's title is hidden asks for its password before matching,
      // whether or not the wanted title is inside; a refusal ends the search with false.
      if (!inside.empty() && !notes_.visibility()->titleShown(static_cast<std::size_t>(inside.front()))) {
        const NoteNodeData locked = *model->nodeData(parent);
        if (!notes_.NoteUnlocked(locked)) return false;
      }
      QModelIndex found;
      // The first row whose trimmed title equals the trimmed part wins; later duplicates are never
      // reached.
      for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        const std::string title(model->entry(model->nodeOf(child)).title());
        if (FromAnsi(title).trimmed() == part.trimmed()) found = child;
      }
      parent = found;
      // A part not found leaves parent invalid and ends the walk.
      if (!found.isValid()) break;
    }
    // A path with no parts, or any part not found, leaves an invalid entry for OpenEntry.
    entry = parts.isEmpty() ? QModelIndex() : parent;
  }
  return notes_.OpenEntry(entry);
}

// ---- paper ----

void ReadingComforts::printNote() {
  // Nothing happens without a book or without a note shown.
  if (!book_.isOpen() || notes_.CurrentNoteId().empty()) return;
  QPrinter printer;
  QPrintDialog dialog(&printer, window_);
  if (dialog.exec() != QDialog::Accepted) return;
  // Only the main note view's document is printed.
  if (!PrintDocuments({notes_.TxtEdit()->document()}, printer)) say_(tr("无法打印。"));
}

void ReadingComforts::exportPdf(bool withBranch) {
  if (!book_.isOpen()) return;
  const QModelIndex entry = book_.ListTree()->currentIndex();
  const NoteNodeData* data = book_.tocModel()->nodeData(entry);
  if (!data) return;
  const std::optional<QString> path =
      services_.dialogs->saveFile(tr("导出为 PDF"), "PDF|*.pdf", FromAnsi(data->Title) + ".pdf");
  if (!path) return;
  // A negative count means the file could not be written; otherwise the number of notes written
  // fills the plural form.
  const int written = ExportToPdf(book_, notes_, entry, withBranch, *path);
  if (written < 0) say_(tr("无法写入：%1").arg(*path));
  else say_(tr("已导出 %n 篇笔记：%1", nullptr, written).arg(*path));
}

// ---- the empty window ----

void ReadingComforts::showEmptyHint(bool show) {
  emptyHint_->setVisible(show);
  if (show) {
    placeHint();
    // Raised above the note views that share the pane.
    emptyHint_->raise();
  }
}

void ReadingComforts::setAccent(const QColor& accent) {
  const QColor hsl = accent.toHsl();
  // An achromatic accent has hue -1, taken as 0 here.
  const int hue = std::max(0, hsl.hslHue());
  // The ink keeps the accent's hue with saturation clamped to 60–170 at lightness 70, a dark tone;
  // the ground keeps at most saturation 120 at lightness 244, nearly white.
  const QColor ink = QColor::fromHsl(hue, std::clamp(hsl.hslSaturation(), 60, 170), 70);
  const QColor ground = QColor::fromHsl(hue, std::min(hsl.hslSaturation(), 120), 244);
  emptyHint_->setStyleSheet(QString("#EmptyHint { color: %1; background: %2; border: 1px dashed %1;"
                                    " border-radius: 10px; padding: 18px; }")
                                .arg(ink.name(), ground.name()));
}

void ReadingComforts::placeHint() {
  // At most 420 by 220, else 20 pixels in from each edge, centred: in a 300 by 500 pane the hint
  // is 260 by 220 at x 20, y 140.
  const QSize hint(std::min(420, pane_->width() - 40), std::min(220, pane_->height() - 40));
  emptyHint_->setGeometry((pane_->width() - hint.width()) / 2, (pane_->height() - hint.height()) / 2, hint.width(),
                          hint.height());
}

// ---- dark reading mode ----

void ReadingComforts::setDark(bool on) {
  // Switching to the mode already on does nothing: no signal and no save.
  if (on == dark_) return;
  dark_ = on;
  for (RichViewEdit* view : {notes_.TxtEdit(), notes_.TxtEditBLT()}) {
    ViewOptions options = view->GetViewOptions();
    if (on) {
      // Text colours and background colours go through different dark mappings, chosen by how the
      // view uses the colour.
      options.colour = [](const QColor& c, ViewOptions::ColourUse use) {
        const Rgb mapped = use == ViewOptions::ColourUse::Text ? DarkTextColour(FromQ(c)) : DarkBackgroundColour(FromQ(c));
        return ToQ(mapped);
      };
    } else {
      // No mapping: the views show the note's own colours again.
      options.colour = nullptr;
    }
    view->SetViewOptions(options);
  }
  emit darkChanged(on);
  // The dark mode is part of the saved state, so it arms the delayed save.
  if (place_.bookRemembered()) saveSoon_.start();
}

}  // namespace brenquil
