#include "reading/reading_comforts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeView>
#include <QWheelEvent>

#include "book/book_session.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "reading/note_history.h"
#include "richview/rich_view_edit.h"
#include "ui/handler_guard.h"

namespace brenquil {

namespace {
// The zoom steps, as readers know them from browsers.
constexpr int kZoomSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
}  // namespace

ReadingComforts::ReadingComforts(QWidget* window, BookSession& book, NoteView& notes,
                                 std::function<void(const QString&)> showShortcuts)
    : window_(window), book_(book), notes_(notes), history_(new NoteHistory(book, notes)) {
  history_->setParent(this);
  const auto shortcut = [window, this](const QKeySequence& keys, const char* name, auto handler) {
    auto* s = new QShortcut(keys, window);
    s->setObjectName(name);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, Guarded(handler));
  };
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), "BackShortcut", [this] { history_->back(); });
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), "ForwardShortcut", [this] { history_->forward(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), "NextEntryShortcut", [this] { stepEntry(true); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), "PreviousEntryShortcut", [this] { stepEntry(false); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), "ZoomInShortcut", [this] { zoomStep(1); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), "ZoomInShortcut2", [this] { zoomStep(1); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), "ZoomOutShortcut", [this] { zoomStep(-1); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), "ZoomResetShortcut", [this] { zoomStep(0); });
  shortcut(QKeySequence(Qt::Key_F1), "ShortcutsShortcut", [showShortcuts] { showShortcuts(ShortcutList()); });
  shortcut(QKeySequence(Qt::Key_Question), "ShortcutsShortcut2", [showShortcuts] { showShortcuts(ShortcutList()); });

  // The mouse's side buttons act wherever the pointer is in the window; Ctrl+wheel and Space
  // where the note is.
  qApp->installEventFilter(this);
}

ReadingComforts::~ReadingComforts() { qApp->removeEventFilter(this); }

QString ReadingComforts::ShortcutList() {
  static const char* const kRows[][2] = {
      {"Ctrl+F", "查找全书"},
      {"F3, Shift+F3", "下一处、上一处"},
      {"Ctrl+Shift+F", "筛选目录"},
      {"↑ ↓", "在目录中移动，停下片刻即打开笔记；Enter 立即打开"},
      {"Alt+←, Alt+→", "后退、前进"},
      {"Ctrl+Page Down, Ctrl+Page Up", "下一篇、上一篇"},
      {"空格, Shift+空格", "翻页，到头接着下一篇"},
      {"Ctrl+加号, Ctrl+减号, Ctrl+0", "放大、缩小、原大"},
      {"F1, ?", "快捷键一览"},
  };
  QString html = "<table cellspacing=\"4\">";
  for (const auto& [keys, what] : kRows)
    html += QString("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(QString::fromUtf8(keys), QString::fromUtf8(what));
  return html + "</table>";
}

// ---- the book in order ----

bool ReadingComforts::stepEntry(bool forward) {
  const TocModel* model = book_.tocModel();
  const int count = model->nodeCount();
  if (!book_.CKuFN().Active() || count == 0) return false;
  const int from = model->nodeOf(book_.ListTree()->currentIndex());
  const std::set<std::string>& refused = notes_.refusedNoteIds();
  const auto passable = [&](const NoteNodeData& locked) {
    return refused.count(locked.NoteId) == 0 && notes_.NoteUnlocked(locked);
  };
  for (int node = from + (forward ? 1 : -1); node >= 0 && node < count; node += forward ? 1 : -1) {
    const QModelIndex entry = model->indexOfNode(node);
    const NoteNodeData* data = model->nodeData(entry);
    if (data->locked() && refused.count(data->NoteId)) continue;
    // Below a locked branch refused in this session: not reachable, passed over.
    bool sealed = false;
    for (QModelIndex p = entry.parent(); p.isValid(); p = p.parent()) {
      const NoteNodeData* above = model->nodeData(p);
      if (above->locked() && !book_.ListTree()->isExpanded(p) && refused.count(above->NoteId)) sealed = true;
    }
    if (sealed) continue;
    if (!book_.openBranchesAbove(entry, passable)) continue;
    return book_.clickEntry(entry);
  }
  return false;
}

void ReadingComforts::pageOn(bool forward) {
  QScrollBar* bar = notes_.TxtEdit()->verticalScrollBar();
  const bool atEnd = forward ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
  if (!atEnd) {
    bar->triggerAction(forward ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
    return;
  }
  if (!stepEntry(forward)) return;
  QScrollBar* shown = notes_.TxtEdit()->verticalScrollBar();
  shown->setValue(forward ? shown->minimum() : shown->maximum());
}

// ---- zoom ----

void ReadingComforts::setZoom(int percent) {
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  // The views keep their options for every note shown later.
  for (RichViewEdit* view : {notes_.TxtEdit(), notes_.TxtEditBLT()}) {
    ViewOptions options = view->GetViewOptions();
    if (options.zoom == zoom_ / 100.0) continue;
    options.zoom = zoom_ / 100.0;
    view->SetViewOptions(options);
  }
}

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

bool ReadingComforts::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || widget->window() != window_) return false;
      if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton) return false;
      const bool back = mouse->button() == Qt::BackButton;
      RunGuarded([this, back] { back ? history_->back() : history_->forward(); });
      return true;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
      if (watched != notes_.TxtEdit()->viewport() && watched != notes_.TxtEditBLT()->viewport()) return false;
      const int delta = wheel->angleDelta().y();
      if (delta != 0) RunGuarded([this, delta] { zoomStep(delta > 0 ? 1 : -1); });
      return true;
    }
    case QEvent::KeyPress: {
      if (watched != notes_.TxtEdit()) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::ShiftModifier)) return false;
      const bool forward = !(key->modifiers() & Qt::ShiftModifier);
      RunGuarded([this, forward] { pageOn(forward); });
      return true;
    }
    default: return false;
  }
}

}  // namespace brenquil
