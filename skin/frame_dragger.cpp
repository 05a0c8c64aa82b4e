/*
 * Follows the mouse after a press to move or resize a window. begin records the press point and
 * the window's geometry and filters the pressed control's events; each move recomputes the
 * geometry from that start plus the total offset, and the release ends the drag.
 */
#include "skin/frame_dragger.h"

#include <QMouseEvent>
#include <QWidget>

namespace brenquil {

FrameDragger::FrameDragger(QWidget* window) : QObject(window), window_(window) {}

void FrameDragger::begin(QWidget* control, QPoint globalPos, Qt::Edges edges) {
  // A new begin before a release drops the earlier control's filter.
  if (control_) control_->removeEventFilter(this);
  control_ = control;
  start_ = globalPos;
  startGeometry_ = window_->geometry();
  edges_ = edges;
  control_->installEventFilter(this);
}

bool FrameDragger::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_) return false;
  if (event->type() == QEvent::MouseButtonRelease) {
    control_->removeEventFilter(this);
    control_ = nullptr;
    return false;
  }
  if (event->type() != QEvent::MouseMove) return false;
  const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - start_;
  QRect g = startGeometry_;
  if (!edges_) {
    g.translate(delta);
    window_->move(g.topLeft());
    return true;
  }
  if (edges_ & Qt::LeftEdge) g.setLeft(g.left() + delta.x());
  if (edges_ & Qt::RightEdge) g.setRight(g.right() + delta.x());
  if (edges_ & Qt::TopEdge) g.setTop(g.top() + delta.y());
  if (edges_ & Qt::BottomEdge) g.setBottom(g.bottom() + delta.y());
  g = g.normalized();
  if (OnCanResize) {
    int width = g.width();
    int height = g.height();
    OnCanResize(width, height);
    // The right edge stays put: right 499 with width limited to 300 gives left 499 + 1 - 300 =
    // 200.
    if (edges_ & Qt::LeftEdge) g.setLeft(g.right() + 1 - width);
    else g.setWidth(width);
    if (edges_ & Qt::TopEdge) g.setTop(g.bottom() + 1 - height);
    else g.setHeight(height);
  }
  window_->setGeometry(g);
  return true;
}

}  // namespace brenquil
