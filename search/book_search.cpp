/*
 * Connects the search bar, the tree filter and the result list to the open book and the note view.
 * Each edit of the field restarts a single-shot pause timer; when it fires, runQuery parses the
 * text, gets hits from a HitSource that is made on demand, fills the result rows and marks the
 * matches in the note on screen. The HitSource and HitPolicy live only while a book is open.
 * bookClosed drops them and increments bookGeneration_, so deferred callbacks that captured an
 * older generation do nothing. While an index is being built, a poll timer gathers progress and
 * reruns the query when new data arrives.
 */
#include "search/book_search.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include "book/book_session.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "search/core/hit_source.h"
#include "search/core/index_format.h"
#include "search/core/snippet.h"
#include "search/search_bar.h"
#include "search/search_results.h"
#include "search/tree_filter.h"
#include "ui/ansi_text.h"
#include "ui/handler_guard.h"
#include "ui/vcl_controls.h"

namespace brenquil {

namespace {
constexpr int kTypingPauseMs = 250;
constexpr int kIndexPollMs = 300;
// The list holds at most this many rows, while the status count uses the full total.
constexpr std::size_t kMostHits = 500;  // listed; the count covers every hit


// An empty job counts as finished: total 0 gives "100%". Integer division truncates, so 1 of 3
// gives "33%".
QString Percent(const BackgroundIndexer::Progress& p) {
  return QString::number(p.total == 0 ? 100 : static_cast<int>(100 * p.done / p.total)) + "%";
}
}  // namespace

BookSearch::BookSearch(QWidget* notePane, QWidget* listPanel, BookSession& book, NoteView& notes)
    : book_(book), notes_(notes) {
  bar_ = new SearchBar(notePane);
  filter_ = new TreeFilter(listPanel, book, notes);
  results_ = new SearchResultsModel(this, [this](const ResultRow& row) { return snippetOf(row); });
  bar_->results()->setModel(results_);

  typingPause_.setSingleShot(true);
  typingPause_.setInterval(kTypingPauseMs);
  indexPoll_.setInterval(kIndexPollMs);
  connect(&typingPause_, &QTimer::timeout, this, Guarded([this] { runQuery(); }));
  connect(&indexPoll_, &QTimer::timeout, this, Guarded([this] { pollIndex(); }));
  // Every keystroke restarts the 250 ms pause, so the query runs only once typing has stopped for
  // that long.
  connect(bar_->field(), &QLineEdit::textChanged, this, [this] { typingPause_.start(); });
  bar_->field()->installEventFilter(this);
  bar_->status()->installEventFilter(this);
  // Watching the note viewport lets the first paint start the index build; see eventFilter.
  notes_.TxtEdit()->viewport()->installEventFilter(this);
  connect(bar_->results(), &QListView::clicked, this, Guarded([this] { choose(bar_->results()->currentIndex().row()); }));
  connect(bar_->closeButton(), &QToolButton::clicked, this, Guarded([this] { closeBar(); }));
  connect(bar_->nextButton(), &QToolButton::clicked, this, Guarded([this] { stepHit(true); }));
  connect(bar_->previousButton(), &QToolButton::clicked, this, Guarded([this] { stepHit(false); }));

  connect(&book_, &BookSession::bookOpened, this, Guarded([this] { bookOpened(); }));
  connect(&book_, &BookSession::bookClosed, this, Guarded([this] { bookClosed(); }));
  connect(&notes_, &NoteView::noteShown, this, Guarded([this] { noteShown(); }));
}

BookSearch::~BookSearch() = default;

void BookSearch::setAccent(const QColor& accent) {
  accent_ = accent;
  bar_->setAccent(accent);
  bar_->results()->viewport()->update();
}

void BookSearch::setDark(bool dark) {
  bar_->setDark(dark);
  bar_->results()->viewport()->update();
}

// ---- the book ----

void BookSearch::bookOpened() {
  // Clears whatever the previous book left behind and increments the generation before the new
  // book's state is set.
  bookClosed();
  // A book without an index starts building one once the note view has painted (the first
  // note, or the empty view when there is none to show), so the window comes first; a book
  // with one costs nothing until the first search.
  indexAfterPaint_ = !book_.hasMember(kSearchIndexMember);
}

void BookSearch::startIndexAfterPaint() {
  if (!indexAfterPaint_) return;
  indexAfterPaint_ = false;
  // A zero-delay shot lets the current paint finish first. The captured generation turns the call
  // into a no-op if the book was closed or replaced in the meantime.
  QTimer::singleShot(0, this, Guarded([this, generation = bookGeneration_] {
    if (generation == bookGeneration_ && book_.isOpen()) prepareSource();
  }));
}

void BookSearch::prepareSource() {
  // Does nothing once a source exists. Without a reopener no source is made, and runQuery then
  // shows its cannot-search status.
  if (source_) return;
  auto reopen = book_.bookReopener();
  if (!reopen) return;
  const TocIndex& toc = book_.tocModel()->toc();
  // runQuery dereferences policy_ whenever source_ exists, so the two are set together here and
  // reset together in bookClosed.
  policy_.emplace(toc);
  source_ = std::make_unique<HitSource>(std::move(reopen), book_.CKuFN().Password, NotesInOutlineOrder(toc),
                                        book_.hasMember(kSearchIndexMember));
  if (source_->building()) indexPoll_.start();
}

void BookSearch::bookClosed() {
  ++bookGeneration_;
  indexAfterPaint_ = false;
  indexPoll_.stop();
  typingPause_.stop();
  source_.reset();  // stops a build in progress
  policy_.reset();
  results_->setRows({});
  highlights_.clear();
  query_ = {};
  snippetMatcher_.reset();
  filter_->reset();
  bar_->setNotice({}, {});
  bar_->status()->clear();
  bar_->showResults(false);
}

void BookSearch::pollIndex() {
  if (!source_) {
    indexPoll_.stop();
    return;
  }
  // collectIndex reports whether new index data came in since the last poll.
  const bool changed = source_->collectIndex();
  const BackgroundIndexer::Progress p = source_->progress();
  if (p.finished) indexPoll_.stop();
  if (!bar_->isVisible()) return;
  // Reruns when new data arrived, or when the build finished after a partial answer. Otherwise the
  // progress text replaces the status only when there is no query or the last answer was partial,
  // so a complete answer's count stays visible.
  if (changed || (p.finished && !lastAnswerComplete_)) runQuery();  // the answer is complete now
  else if (!lastAnswerComplete_ || query_.empty())
    bar_->status()->setText(tr("正在建立索引 %1").arg(Percent(p)));
}

// ---- the bar ----

void BookSearch::openBar() {
  if (!book_.isOpen()) return;
  const bool wasHidden = bar_->isHidden();
  bar_->show();
  bar_->place();
  bar_->field()->setFocus();
  bar_->field()->selectAll();
  // closeBar cleared the marks, so reopening a hidden bar with text still in the field searches
  // again; a bar that was already open only takes focus.
  if (wasHidden && !bar_->field()->text().isEmpty()) runQuery();
}

void BookSearch::findText(const QString& text) {
  if (!book_.isOpen() || text.trimmed().isEmpty()) return;
  openBar();
  bar_->field()->setText(text.simplified());
  // setText starts the pause timer through textChanged, and runQuery stops it at once, so the
  // search runs now and only once.
  runQuery();
}

void BookSearch::closeBar() {
  typingPause_.stop();
  bar_->hide();
  highlights_.clear();
  notes_.TxtEdit()->setFocus();
}

void BookSearch::runQuery() {
  typingPause_.stop();
  query_ = ParseQuery(bar_->field()->text().toStdString(), {.prefixLastWord = true});
  // Rebuilt for each query so that snippetOf marks the same words the list was found by.
  snippetMatcher_ = std::make_unique<TextMatcher>(query_);
  std::vector<ResultRow> rows;
  // Stays true unless a search reports a partial answer, so an empty query never makes pollIndex
  // rerun.
  lastAnswerComplete_ = true;
  if (query_.empty() || !book_.isOpen()) {
    bar_->status()->clear();
  } else {
    prepareSource();
    if (!source_) {
      bar_->status()->setText(tr("无法查找"));
    } else {
      const std::shared_ptr<const EntryVisibility> visibility = notes_.visibility();
      HitSource::Answer answer = source_->search(query_, HitPolicy::options(*visibility, kMostHits));
      policy_->keep(answer.result, *visibility);
      if (const std::string notice = source_->takeNotice(); !notice.empty())
        bar_->setNotice(tr("本书的搜索索引无法使用，改为逐篇查找。"), QString::fromStdString(notice));
      // A search can start a build, for example after an unusable index, so polling may begin here
      // as well as in prepareSource.
      if (source_->building()) indexPoll_.start();
      lastAnswerComplete_ = answer.complete;
      const TocIndex& toc = book_.tocModel()->toc();
      for (const SearchHit& hit : answer.result.hits) {
        const std::size_t node = *policy_->entryOf(hit.noteId);
        ResultRow row;
        row.noteId = hit.noteId;
        row.node = static_cast<int>(node);
        row.title = FromAnsi(std::string(toc.entry(node).title()));
        // Top-level entries have no parent (-1) and get no path line.
        if (const int parent = toc.parent(node); parent >= 0)
          row.path = QString::fromStdString(TitlePath(toc, static_cast<std::size_t>(parent)));
        rows.push_back(std::move(row));
      }
      // tr's %n form uses the total of all hits, not the number of listed rows.
      QString status = answer.result.total == 0 ? tr("没有找到")
                                                : tr("%n 篇", nullptr, static_cast<int>(answer.result.total));
      if (!answer.complete) status += tr("（已读 %1）").arg(Percent(source_->progress()));
      bar_->status()->setText(status);
    }
  }
  const bool any = !rows.empty();
  results_->setRows(std::move(rows));
  // The first row is selected so that Enter opens the best hit without any arrow key.
  if (any) bar_->results()->setCurrentIndex(results_->index(0));
  bar_->showResults(any);
  markNote();
}

QString BookSearch::snippetOf(const ResultRow& row) {
  if (!source_ || !snippetMatcher_) return {};
  const std::optional<NoteText> text = source_->noteText(row.noteId);
  if (!text) return {};
  // The note's own lock decides; an index that said otherwise is replaced, and the search
  // runs again once this paint is over.
  if (source_->noteLockSeen(text->id, text->locked)) rerunSoon();
  if (!notes_.visibility()->textShown(text->id, text->locked)) return {};
  const SnippetMarks marks{.start = "\x01", .end = "\x02", .ellipsis = "\xE2\x80\xA6"};
  return QString::fromStdString(NoteSnippet(*snippetMatcher_, *text, marks));
}

void BookSearch::moveSelection(int delta) {
  const int rows = results_->rowCount();
  if (rows == 0) return;
  // Clamped to the list: from row 1 of 3, PageDown (+5) stops at row 2; with no current row (-1),
  // Down goes to row 0.
  const int at = std::clamp(bar_->results()->currentIndex().row() + delta, 0, rows - 1);
  bar_->results()->setCurrentIndex(results_->index(at));
  bar_->results()->scrollTo(results_->index(at));
}

void BookSearch::choose(int row) {
  const ResultRow* hit = results_->row(row);
  if (!hit) return;
  const QModelIndex entry = book_.tocModel()->indexOfNode(hit->node);
  if (!entry.isValid()) return;
  if (filter_->active()) filter_->close();  // the hit's entry may be one the filter hides
  // noteShown steps to the first mark only while this flag is set, so notes opened in any other
  // way keep their scroll position.
  goToFirstHit_ = true;
  notes_.OpenEntry(entry);
  goToFirstHit_ = false;
  bar_->field()->setFocus();
}

// ---- the marks in the note ----

void BookSearch::rerunSoon() {
  QTimer::singleShot(0, this, Guarded([this, generation = bookGeneration_] {
    // Reruns only for the same book and only while the bar is shown.
    if (generation == bookGeneration_ && !bar_->isHidden()) runQuery();
  }));
}

void BookSearch::noteShown() {
  if (source_ && source_->noteLockSeen(notes_.CurrentNoteId(), notes_.shownNoteLocked())) rerunSoon();
  markNote();
  if (goToFirstHit_) stepHit(true);
}

void BookSearch::markNote() {
  if (bar_->isHidden() || query_.empty()) {
    highlights_.clear();
    return;
  }
  if (!notes_.visibility()->textShown(notes_.CurrentNoteId(), notes_.shownNoteLocked())) {
    highlights_.clear();
    return;
  }
  // The second edit is marked only while its panel is visible.
  QTextEdit* popup = notes_.PanelMainBLT()->isHidden() ? nullptr : notes_.TxtEditBLT();
  const QColor tint(0xff, 0xee, 0x80);  // the marker pen's yellow: readable on any note
  highlights_.mark(query_, notes_.TxtEdit(), popup, tint);
}

void BookSearch::stepHit(bool forward) {
  if (highlights_.count() == 0) return;
  highlights_.step(forward);
  // The tooltip counts from 1: a current index of 0 shows as the first of the count.
  bar_->status()->setToolTip(tr("本篇第 %1 处，共 %2 处").arg(highlights_.current() + 1).arg(highlights_.count()));
}

void BookSearch::openTreeFilter() { filter_->open(); }

bool BookSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == notes_.TxtEdit()->viewport()) {
    // Only the first paint matters, because startIndexAfterPaint clears the flag.
    if (event->type() == QEvent::Paint && indexAfterPaint_) startIndexAfterPaint();
    return false;
  }
  // The list folded after a hit was chosen opens again at a click in the field or on the
  // count, or at the next key.
  const auto unfold = [this] {
    if (!bar_->resultsShown() && results_->rowCount() > 0) bar_->showResults(true);
  };
  if (watched == bar_->status()) {
    if (event->type() == QEvent::MouseButtonPress) unfold();
    return false;
  }
  if (watched != bar_->field()) return false;
  if (event->type() == QEvent::MouseButtonPress) unfold();
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Escape has already returned. Enter, F3 and bare modifier keys leave the list folded, and every
  // other key unfolds it.
  switch (key->key()) {
    case Qt::Key_Escape: RunGuarded([this] { closeBar(); }); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta: break;
    default: unfold();
  }
  switch (key->key()) {
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_PageDown: moveSelection(5); return true;
    case Qt::Key_PageUp: moveSelection(-5); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      RunGuarded([this] {
        // A pending pause means the rows are stale, so the query runs now and Enter acts on the
        // text as typed.
        if (typingPause_.isActive()) runQuery();
        // With no current row, row 0 is chosen; choose ignores a row the model does not have.
        choose(std::max(0, bar_->results()->currentIndex().row()));
        // Folded to the bar, so the list hides none of the matches in the note just shown.
        bar_->showResults(false);
      });
      return true;
    default: return false;
  }
}

}  // namespace brenquil
