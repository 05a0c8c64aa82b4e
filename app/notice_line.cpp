/*
 * Shows a short notice over the foot of the note pane. say sets the text, sizes and places the
 * label, then starts a single-shot timer whose timeout hides it. The pane's resizes come through
 * eventFilter and move it again, and the pointer stops the timer while it rests on the label.
 */
#include "app/notice_line.h"

#include <QEvent>
#include <algorithm>

namespace brenquil {
namespace {
constexpr int kNoticeMs = 6000;
}  // namespace

NoticeLine::NoticeLine(QWidget* notePane) : QLabel(notePane), pane_(notePane) {
  setObjectName("NoticeLine");
  setStyleSheet("#NoticeLine { background: rgba(40, 40, 40, 215); color: white; border-radius: 4px;"
                " padding: 4px 10px; }");
  hide();
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  timer_.setSingleShot(true);
  timer_.setInterval(kNoticeMs);
  connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  notePane->installEventFilter(this);
}

void NoticeLine::say(const QString& text) {
  setText(text);
  adjustSize();
  place();
  show();
  raise();
  // Restarting the timer gives each new notice the full six seconds.
  timer_.start();
}

bool NoticeLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_ && event->type() == QEvent::Resize) place();
  // Returns false so the pane still handles its own resize.
  return false;
}

void NoticeLine::enterEvent(QEnterEvent* event) {
  timer_.stop();
  QLabel::enterEvent(event);
}

void NoticeLine::leaveEvent(QEvent* event) {
  if (isVisible()) timer_.start();
  QLabel::leaveEvent(event);
}

void NoticeLine::place() {
  // The width is at most the pane's width less 24, so a wide text keeps 12 pixels free on each
  // side. A pane 600 wide with a hint of 300 puts the label at x 150; a hint of 700 is cut to 576.
  const int width = std::min(sizeHint().width(), pane_->width() - 24);
  setGeometry((pane_->width() - width) / 2, pane_->height() - sizeHint().height() - 14, width, sizeHint().height());
}

}  // namespace brenquil
