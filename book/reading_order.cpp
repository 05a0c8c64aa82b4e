#include "book/reading_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeView>

#include "book/book_session.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "ui/handler_guard.h"

namespace brenquil {

ReadingOrder::ReadingOrder(BookSession& book, NoteView& notes) : book_(book), notes_(notes) {
  // Space in the note and in the outline, before either reads it.
  qApp->installEventFilter(this);
}

ReadingOrder::~ReadingOrder() { qApp->removeEventFilter(this); }

bool ReadingOrder::stepEntry(bool forward) {
  const TocModel* model = book_.tocModel();
  const int count = model->nodeCount();
  if (!book_.isOpen() || count == 0) return false;
  // Reading on passes through the notes this run has opened without asking again.
  const NoteView::KeepUnlocked keep(notes_);
  const int from = model->nodeOf(book_.ListTree()->currentIndex());
  // Entries behind a password refused in this run are passed over without asking again.
  const auto passable = [&](const NoteNodeData& locked) {
    return !notes_.unlocks().refused(locked.NoteId) && notes_.NoteUnlocked(locked);
  };
  for (int node = from + (forward ? 1 : -1); node >= 0 && node < count; node += forward ? 1 : -1) {
    if (notes_.visibility()->behindRefusal(static_cast<std::size_t>(node), model->entry(node).noteId())) continue;
    const QModelIndex entry = model->indexOfNode(node);
    if (!book_.openBranchesAbove(entry, passable)) continue;
    return book_.clickEntry(entry);
  }
  return false;
}

void ReadingOrder::pageOn(bool forward) {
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

bool ReadingOrder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // Space pages the note from the outline too: the tree has no use for it.
  if (watched != notes_.TxtEdit() && watched != book_.ListTree()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::ShiftModifier)) return false;
  const bool forward = !(key->modifiers() & Qt::ShiftModifier);
  RunGuarded([this, forward] { pageOn(forward); });
  return true;
}

}  // namespace brenquil
