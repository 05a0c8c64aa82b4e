// The frameless frame: buttons, moving and resizing by the frame, the size limit and the
// layout of grips, buttons, title and logo.
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include "skin/frame_dragger.h"
#include "skin/frame_parts.h"
#include "skin/skin_frame.h"

namespace brenquil {

void SkinFrame::SpeedButtonCloseClick() { window_->close(); }

void SkinFrame::SpeedButtonMinClick() { window_->showMinimized(); }

void SkinFrame::SpeedButtonMaxClick() {
  TSpeedButton* button = maximiseButton();
  button->setIcon(QIcon());
  if (button->Tag != 0) {
    window_->showNormal();
    if (normalGeometry_.isValid()) window_->setGeometry(normalGeometry_);
    button->Tag = 0;
    button->setIcon(glyph(maximisePart(), maximisePart().glyph));
    SetGripCursors(true);
  } else {
    // The work area is the limit, so a maximised window leaves the taskbar visible. The window
    // takes it itself, so maximising works with any window manager and with none.
    normalGeometry_ = window_->geometry();
    window_->setGeometry(services_.windowSystem->primaryWorkArea());
    window_->showMaximized();
    button->Tag = 1;
    button->setIcon(glyph(maximisePart(), kRestoreGlyph));
    SetGripCursors(false);
  }
}

void SkinFrame::BrenquilBookClick() { host_.BrenquilBookClick(); }

void SkinFrame::SetGripCursors(bool on) {
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::Grip) control(part)->setCursor(on ? part.cursor : Qt::ArrowCursor);
}

void SkinFrame::ImageTopCMouseDown(const TMouseDown& press) {
  if (!maximised() && (press.held & Qt::LeftButton) && !press.doubleClick) {
    if (!services_.windowSystem->startSystemMove(window_->windowHandle()) && press.control)
      dragger_->begin(press.control, press.globalPos, {});
  }
  if (press.held & Qt::RightButton) menu_->popup(services_.windowSystem->cursorPos());
}

void SkinFrame::gripMouseDown(const TMouseDown& press, Qt::Edges edges) {
  if (maximised() || !(press.held & Qt::LeftButton) || press.doubleClick) return;
  if (!services_.windowSystem->startSystemResize(window_->windowHandle(), edges) && press.control)
    dragger_->begin(press.control, press.globalPos, edges);
}

void SkinFrame::FormCanResize(int& newWidth, int& newHeight) {
  const QRect work = services_.windowSystem->primaryWorkArea();
  const FrameSize s = LimitWindowSize({newWidth, newHeight}, {window_->minimumWidth(), window_->minimumHeight()},
                                      {work.width(), work.height()});
  newWidth = s.width;
  newHeight = s.height;
  // A window manager that resizes the window itself is held to the same limit.
  if (window_->maximumSize() != work.size()) window_->setMaximumSize(work.size());
  layoutFrame();
}

// Reads the sizes the parts give the layout, computes it, and moves and sizes the parts it
// places; every coordinate it does not name keeps its value.
void SkinFrame::layoutFrame() {
  FrameInput in;
  for (const FramePart& part : FrameParts()) {
    QWidget* c = control(part);
    if (!c) continue;
    if (part.kind == PartKind::Title) c->adjustSize();  // the title sizes itself to its text
    if (part.in.width) in.*part.in.width = c->width();
    if (part.in.height) in.*part.in.height = c->height();
  }
  const FrameLayout f = ComputeFrameLayout(in);
  for (const FramePart& part : FrameParts()) {
    QWidget* c = control(part);
    if (!c) continue;
    QRect g = c->geometry();
    if (part.out.place) g.moveTopLeft({(f.*part.out.place).left, (f.*part.out.place).top});
    if (part.out.left) g.moveLeft(f.*part.out.left);
    if (part.out.top) g.moveTop(f.*part.out.top);
    if (part.out.width) g.setWidth(f.*part.out.width);
    if (part.out.height) g.setHeight(f.*part.out.height);
    if (g != c->geometry()) c->setGeometry(g);
  }
}

}  // namespace brenquil
