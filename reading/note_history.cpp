/*
 * Keeps a back/forward list of places (node, note id, scroll) fed by the note view's signals.
 * Showing a note pushes a place; a location reached in the same event-loop turn fills in that
 * place's scroll, otherwise it pushes its own; leaving records the current place's scroll. back
 * and forward reopen a place with navigating_ set so those signals push nothing, and a new book
 * serial empties the list.
 */
#include "reading/note_history.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "book/book_session.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "ui/handler_guard.h"

namespace brenquil {

NoteHistory::NoteHistory(QWidget* window, BookSession& book, NoteView& notes)
    : window_(window), book_(book), notes_(notes) {
  connect(&notes_, &NoteView::leavingPlace, this, [this] { leaving(); });
  connect(&notes_, &NoteView::noteShown, this, [this] { noteShown(); });
  connect(&notes_, &NoteView::locationReached, this, [this] { locationReached(); });
  connect(&book_, &BookSession::bookClosed, this, [this] { clear(); });
  // The side buttons act wherever the pointer is in the window, whichever widget is under it.
  qApp->installEventFilter(this);
}

NoteHistory::~NoteHistory() { qApp->removeEventFilter(this); }

bool NoteHistory::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only presses inside this window; presses elsewhere pass on untouched.
  if (!widget || widget->window() != window_) return false;
  if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton) return false;
  const bool goBack = mouse->button() == Qt::BackButton;
  RunGuarded([this, goBack] { goBack ? back() : forward(); });
  // Consumed, so the widget under the pointer never sees the side button.
  return true;
}

void NoteHistory::clear() {
  places_.clear();
  at_ = 0;
  viewHoldsPlace_ = false;
  emit changed();
}

void NoteHistory::sameBook() {
  // Checked on each signal, so places from another book are never replayed.
  if (bookSerial_ == book_.bookSerial()) return;
  bookSerial_ = book_.bookSerial();
  if (!places_.empty()) clear();
}

int NoteHistory::scroll() const { return notes_.TxtEdit()->verticalScrollBar()->value(); }

int NoteHistory::currentNode() const { return book_.tocModel()->nodeOf(book_.ListTree()->currentIndex()); }

void NoteHistory::leaving() {
  // Only while the view shows places_[at_], so another note's scroll is never stored there.
  if (viewHoldsPlace_ && at_ < places_.size()) places_[at_].scroll = scroll();
  viewHoldsPlace_ = false;
}

void NoteHistory::push(Place place) {
  // Drops every place after at_: a new step after going back discards the forward ones.
  if (!places_.empty()) places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, places_.end());
  places_.push_back(std::move(place));
  // Oldest dropped past kMostPlaces; at_ then points at the new last place.
  if (places_.size() > kMostPlaces) places_.erase(places_.begin());
  at_ = places_.size() - 1;
  emit changed();
}

void NoteHistory::noteShown() {
  sameBook();
  viewHoldsPlace_ = true;
  if (navigating_) return;
  const int node = currentNode();
  // The same entry shown again (a second click) is no new step.
  if (!places_.empty() && places_[at_].node == node) return;
  push({node, notes_.CurrentNoteId(), 0});
  justPushed_ = true;
  // Cleared on the next event-loop turn, so only a location reached by the same step updates this
  // place.
  QTimer::singleShot(0, this, [this] { justPushed_ = false; });
}

void NoteHistory::locationReached() {
  sameBook();
  viewHoldsPlace_ = true;
  if (navigating_ || places_.empty()) return;
  // A link into another note: the place just pushed is where the link led.
  if (justPushed_) places_[at_].scroll = scroll();
  else push({currentNode(), notes_.CurrentNoteId(), scroll()});
}

bool NoteHistory::back() {
  sameBook();
  return canGoBack() && go(at_ - 1);
}
bool NoteHistory::forward() {
  sameBook();
  return canGoForward() && go(at_ + 1);
}

bool NoteHistory::go(std::size_t to) {
  const Place place = places_[to];
  const QModelIndex entry = book_.tocModel()->indexOfNode(place.node);
  navigating_ = true;
  const NoteView::KeepUnlocked keep(notes_);  // a place already opened in this run
  const bool shown = notes_.OpenEntry(entry);
  navigating_ = false;
  // at_ stays where it was when the entry is not shown.
  if (!shown) return false;
  at_ = to;
  notes_.TxtEdit()->verticalScrollBar()->setValue(place.scroll);
  emit changed();
  return true;
}

}  // namespace brenquil
