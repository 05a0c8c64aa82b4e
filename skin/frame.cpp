// The frameless frame: buttons, moving and resizing by the frame, the size limit and the
// layout of grips, buttons, title and logo.
#include <QApplication>
#include <QWindow>

#include "app/Unitmain.h"
#include "skin/core/frame_layout.h"
#include "skin/frame_dragger.h"

namespace brenquil {

void TBrenquilExeBook::SpeedButtonCloseClick() { close(); }

void TBrenquilExeBook::SpeedButtonMinClick() { showMinimized(); }

void TBrenquilExeBook::SpeedButtonMaxClick() {
  SpeedButtonMax->setIcon(QIcon());
  if (SpeedButtonMax->Tag != 0) {
    showNormal();
    if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
    SpeedButtonMax->Tag = 0;
    SpeedButtonMax->setIcon(ImageList1[3]);
    SetGripCursors(true);
  } else {
    // The work area is the limit, so a maximised window leaves the taskbar visible. The window
    // takes it itself, so maximising works with any window manager and with none.
    normalGeometry_ = geometry();
    setGeometry(services_.windowSystem->primaryWorkArea());
    showMaximized();
    SpeedButtonMax->Tag = 1;
    SpeedButtonMax->setIcon(ImageList1[1]);
    SetGripCursors(false);
  }
}

void TBrenquilExeBook::SetGripCursors(bool on) {
  const struct {
    TLabel* grip;
    Qt::CursorShape cursor;
  } grips[] = {{LabelTOPC, Qt::SizeVerCursor},    {LabelTOPL, Qt::SizeFDiagCursor},    {LabelTOPR, Qt::SizeBDiagCursor},
               {LabelLT, Qt::SizeFDiagCursor},    {LabelRT, Qt::SizeBDiagCursor},      {LabelL, Qt::SizeHorCursor},
               {LabelR, Qt::SizeHorCursor},       {LabelBottomL, Qt::SizeBDiagCursor}, {LabelLB, Qt::SizeBDiagCursor},
               {LabelBottomR, Qt::SizeFDiagCursor}, {LabelRB, Qt::SizeFDiagCursor},    {LabelBottomC, Qt::SizeVerCursor}};
  for (const auto& g : grips) g.grip->setCursor(on ? g.cursor : Qt::ArrowCursor);
}

void TBrenquilExeBook::ImageTopCMouseDown(const TMouseDown& press) {
  if (SpeedButtonMax->Tag != 1 && (press.held & Qt::LeftButton) && !press.doubleClick) {
    if (!services_.windowSystem->startSystemMove(windowHandle()) && press.control)
      dragger_->begin(press.control, press.globalPos, {});
  }
  if (press.held & Qt::RightButton) showPopupMenu(services_.windowSystem->cursorPos());
}

void TBrenquilExeBook::gripMouseDown(const TMouseDown& press, Qt::Edges edges) {
  if (SpeedButtonMax->Tag == 1 || !(press.held & Qt::LeftButton) || press.doubleClick) return;
  if (!services_.windowSystem->startSystemResize(windowHandle(), edges) && press.control)
    dragger_->begin(press.control, press.globalPos, edges);
}

void TBrenquilExeBook::showPopupMenu(const QPoint& globalPos) { PopupMenuExeBookB->popup(globalPos); }

void TBrenquilExeBook::FormCanResize(int& newWidth, int& newHeight) {
  const QRect work = services_.windowSystem->primaryWorkArea();
  const FrameSize s = LimitWindowSize({newWidth, newHeight}, {minimumWidth(), minimumHeight()},
                                      {work.width(), work.height()});
  newWidth = s.width;
  newHeight = s.height;
  // A window manager that resizes the window itself is held to the same limit.
  if (maximumSize() != work.size()) setMaximumSize(work.size());
  layoutFrame();
}

void TBrenquilExeBook::layoutFrame() {
  FrameInput in;
  in.panelTopWidth = PanelTop->width();
  in.panelTopHeight = PanelTop->height();
  in.panelBottomWidth = PanelBottom->width();
  in.panelBottomHeight = PanelBottom->height();
  in.panelLeftHeight = PanelLeft->height();
  in.panelRightWidth = PanelRight->width();
  in.panelRightHeight = PanelRight->height();
  in.labelTOPLWidth = LabelTOPL->width();
  in.labelTOPCHeight = LabelTOPC->height();
  in.labelBottomLWidth = LabelBottomL->width();
  in.labelBottomLHeight = LabelBottomL->height();
  in.labelRWidth = LabelR->width();
  in.labelRTWidth = LabelRT->width();
  in.labelLBWidth = LabelLB->width();
  LabelTiT->adjustSize();  // the title sizes itself to its text
  in.titleWidth = LabelTiT->width();
  in.titleHeight = LabelTiT->height();
  in.logoWidth = ImageBrenquilBook->width();
  in.logoHeight = ImageBrenquilBook->height();
  const FrameLayout f = ComputeFrameLayout(in);

  SpeedButtonMin->move(f.buttonMinLeft, SpeedButtonMin->y());
  SpeedButtonMax->move(f.buttonMaxLeft, SpeedButtonMax->y());
  SpeedButtonClose->move(f.buttonCloseLeft, SpeedButtonClose->y());
  ImageICO->resize(f.iconSize, f.iconSize);
  LabelTOPC->resize(f.labelTOPCWidth, LabelTOPC->height());
  LabelTOPR->move(f.labelTOPRLeft, LabelTOPR->y());
  LabelBottomL->move(LabelBottomL->x(), f.bottomGripTop);
  LabelBottomC->setGeometry(LabelBottomC->x(), f.bottomGripTop, f.labelBottomCWidth, LabelBottomC->height());
  LabelBottomR->move(f.labelBottomRLeft, f.bottomGripTop);
  LabelL->resize(LabelL->width(), f.labelLHeight);
  LabelR->setGeometry(f.labelRLeft, LabelR->y(), LabelR->width(), f.labelRHeight);
  LabelLT->resize(LabelLT->width(), f.labelLTHeight);
  LabelRT->setGeometry(f.labelRTLeft, LabelRT->y(), LabelRT->width(), f.labelRTHeight);
  LabelLB->resize(LabelLB->width(), f.labelLBHeight);
  LabelRB->setGeometry(f.labelRBLeft, LabelRB->y(), LabelRB->width(), f.labelRBHeight);
  LabelTiT->move(f.title.left, f.title.top);
  ImageBrenquilBook->move(f.logo.left, f.logo.top);
  BrenquilBook->move(f.logoButton.left, f.logoButton.top);
}

}  // namespace brenquil
