/*
 * Gives Qt widgets an alignment layout and mouse callbacks. A control's alignment is kept as a
 * dynamic property on the widget, and AlignControls places the direct children in passes,
 * shrinking the free rectangle as it goes. TPanel runs that layout again when it is resized and
 * when a child is polished. The picture, label and button controls send presses and double-clicks
 * through MouseHooks.
 */
#include "ui/vcl_controls.h"

#include <QChildEvent>
#include <QMouseEvent>

namespace brenquil {

namespace {
constexpr char kAlignProperty[] = "brenquilAlign";
}

bool MouseHooks::reportMouse(QWidget* self, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool dbl = event->type() == QEvent::MouseButtonDblClick;
  // Other events return false so the caller hands them on to the base class.
  if (!press && !dbl) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  // A double-click is reported first and then its second press, marked as double, so a
  // handler of presses sees every press and a handler of double-clicks runs before it.
  if (dbl && me->button() == Qt::LeftButton && OnDblClick) OnDblClick();
  if (OnMouseDown) OnMouseDown({me->button(), me->buttons(), dbl, me->globalPosition().toPoint(), self});
  // True even when no handler is set, so a TImage or TLabel never passes the press on to QLabel.
  return true;
}

void SetAlign(QWidget* control, TAlign align) { control->setProperty(kAlignProperty, static_cast<int>(align)); }

TAlign AlignOf(const QWidget* control) {
  const QVariant v = control->property(kAlignProperty);
  // A control that was never aligned reads as alNone, which matches no pass and is left where it
  // is.
  return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::alNone;
}

void AlignControls(QWidget* parent) {
  // r is the room still free, and each placed edge control takes its share from it.
  QRect r = parent->rect();
  const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (QWidget* c : children) {
      // Hidden children and children that are their own windows take no room.
      if (AlignOf(c) != pass || c->isHidden() || c->isWindow()) continue;
      switch (pass) {
        case TAlign::alTop:
          c->setGeometry(r.left(), r.top(), r.width(), c->height());
          r.setTop(r.top() + c->height());
          break;
        case TAlign::alBottom:
          // QRect's bottom() is top + height - 1, hence the +1. With r from 0 to 99 and a child 20
          // high, the child is placed at y 80 and r ends at 79.
          c->setGeometry(r.left(), r.bottom() + 1 - c->height(), r.width(), c->height());
          r.setBottom(r.bottom() - c->height());
          break;
        case TAlign::alLeft:
          c->setGeometry(r.left(), r.top(), c->width(), r.height());
          r.setLeft(r.left() + c->width());
          break;
        case TAlign::alRight:
          c->setGeometry(r.right() + 1 - c->width(), r.top(), c->width(), r.height());
          r.setRight(r.right() - c->width());
          break;
        case TAlign::alClient:
          // Edge controls can overrun r and leave it a negative size, so the client area is
          // clamped to 0.
          c->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
          break;
        case TAlign::alNone: break;
      }
    }
  }
}

TPanel::TPanel(QWidget* parent, const char* name) : QWidget(parent) { setObjectName(name); }

void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout runs before OnResize, so the handler sees the children already in place.
  AlignControls(this);
  if (OnResize) OnResize();
}

void TPanel::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // A child that has just been added and polished gets its aligned place without waiting for a
  // resize.
  if (event->type() == QEvent::ChildPolished) AlignControls(this);
}

TImage::TImage(QWidget* parent, const char* name, bool stretch) : QLabel(parent) {
  setObjectName(name);
  setScaledContents(stretch);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::setPicture(const QPixmap& picture) {
  // The pixmap is kept separately so picture() and hasPicture() report what was set.
  picture_ = picture;
  setPixmap(picture);
}

bool TImage::event(QEvent* event) { return reportMouse(this, event) || QLabel::event(event); }

TLabel::TLabel(QWidget* parent, const char* name) : QLabel(parent) {
  setObjectName(name);
  setAttribute(Qt::WA_TranslucentBackground);
}

bool TLabel::event(QEvent* event) { return reportMouse(this, event) || QLabel::event(event); }

TSpeedButton::TSpeedButton(QWidget* parent, const char* name) : QToolButton(parent) {
  setObjectName(name);
  setAutoRaise(true);  // flat
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

bool TSpeedButton::event(QEvent* event) {
  // Speed buttons keep their own click behaviour; the press is only reported.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) reportMouse(this, event);
  return QToolButton::event(event);
}

TMenuItem::TMenuItem(QObject* parent, const char* name, const QString& caption) : QAction(caption, parent) {
  setObjectName(name);
  if (caption == "-") {
    setSeparator(true);
    setText(QString());  // a separator is drawn as a line, without its "-" caption
  }
}

}  // namespace brenquil
