/*
 * Handles the mouse and colours of the pop-up note panel, and a balloon shown once.
 * PopupPanelMouse filters the mouse events of the panel and its caption. A left press on the
 * caption starts a move, and a press within kBorder of a panel edge starts a resize. Each later
 * move applies the distance from the press point to the geometry saved at the press, and the
 * release ends the drag. It also attaches a PopupPanelColours, which maps the panel's palette
 * through the colour map of the note view inside it each time that view's text changes. BalloonTip
 * waits for its widget's tooltip event, shows once, hides after a while or on a click, and then
 * deletes itself.
 */
#include "book/popup_widgets.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include "richview/rich_view_edit.h"

namespace brenquil {

namespace {
// A point within 4 pixels of a side counts as being on that side.
constexpr int kBorder = 4;  // the panel's resizable border
}

// light_ is taken from the palette the panel has when this is built, so the panel's own colours
// must already be set; NoteView sets them in buildControls before it creates PopupPanelMouse.
PopupPanelColours::PopupPanelColours(QWidget* panel, RichViewEdit* view)
    : QObject(panel), panel_(panel), view_(view), light_(panel->palette()) {
  // A new colour map rebuilds the view's text: the panel checks then, before anything paints.
  connect(view_, &QTextEdit::textChanged, this, &PopupPanelColours::follow);
  follow();
}

// Returns early when the view is not mapped now and was not mapped last time, so the palette is
// left alone. When mapped, Window and Button are mapped as backgrounds and WindowText and
// ButtonText as text, in all three colour groups. When mapping has just stopped, p stays light_
// and the unmapped colours come back.
void PopupPanelColours::follow() {
  const ViewOptions& options = view_->GetViewOptions();
  const bool mapped = static_cast<bool>(options.colour);
  if (!mapped && !mapped_) return;
  QPalette p = light_;
  if (mapped) {
    using Use = ViewOptions::ColourUse;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Window, options.map(light_.color(group, QPalette::Window), Use::Background));
      p.setColor(group, QPalette::Button, options.map(light_.color(group, QPalette::Button), Use::Background));
      for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText})
        p.setColor(group, text, options.map(light_.color(group, text), Use::Text));
    }
  }
  // Remembering the state lets the first unmapped call after a mapped one restore light_ once.
  mapped_ = mapped;
  // Comparing first avoids setting the palette again on every text change when nothing differs.
  if (p != panel_->palette()) panel_->setPalette(p);
}

// Parented to the panel, so it is deleted with it. Mouse tracking brings move events with no
// button held, which the border cursor shapes need.
PopupPanelMouse::PopupPanelMouse(QWidget* panel, QWidget* caption) : QObject(panel), panel_(panel), caption_(caption) {
  panel_->setMouseTracking(true);
  panel_->installEventFilter(this);
  caption_->installEventFilter(this);
  if (auto* view = panel_->findChild<RichViewEdit*>()) new PopupPanelColours(panel_, view);
}

// For a 300 by 220 panel, x 297 is on the right edge (297 is at least 296), and y 1 is on the top
// edge, so that point is a corner.
Qt::Edges PopupPanelMouse::edgesAt(QPoint p) const {
  Qt::Edges e;
  if (p.x() < kBorder) e |= Qt::LeftEdge;
  if (p.x() >= panel_->width() - kBorder) e |= Qt::RightEdge;
  if (p.y() < kBorder) e |= Qt::TopEdge;
  if (p.y() >= panel_->height() - kBorder) e |= Qt::BottomEdge;
  return e;
}

bool PopupPanelMouse::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  const QPoint global = me->globalPosition().toPoint();
  // The caption is checked first, so a press on the caption always moves the panel, even near a
  // border.
  if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
    start_ = global;
    startGeometry_ = panel_->geometry();
    if (watched == caption_) {
      moving_ = true;
      return true;
    }
    // A press away from every edge is not consumed, so the panel handles it as usual.
    edges_ = edgesAt(me->position().toPoint());
    resizing_ = edges_ != Qt::Edges();
    return resizing_;
  }
  // Any release clears both drags, but it is consumed only when it ended one.
  if (type == QEvent::MouseButtonRelease) {
    const bool handled = moving_ || resizing_;
    moving_ = resizing_ = false;
    return handled;
  }
  // Mouse move.
  const QPoint delta = global - start_;
  if (moving_) {
    // The panel stays within the text area.
    QRect g = startGeometry_.translated(delta);
    const QRect area = panel_->parentWidget()->rect();
    // With an 800-wide area and a 300-wide panel, left is held within 0 to 500. max(0, …) keeps
    // the upper bound from dropping below 0 when the panel is wider than the area, so clamp always
    // gets a valid range.
    g.moveLeft(std::clamp(g.left(), 0, std::max(0, area.width() - g.width())));
    g.moveTop(std::clamp(g.top(), 0, std::max(0, area.height() - g.height())));
    panel_->move(g.topLeft());
    return true;
  }
  if (resizing_) {
    QRect g = startGeometry_;
    // Each dragged side stops 40 pixels short of the opposite side horizontally and 30 vertically,
    // so the panel cannot shrink to nothing or turn inside out.
    if (edges_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + delta.x(), g.right() - 40));
    if (edges_ & Qt::RightEdge) g.setRight(std::max(g.right() + delta.x(), g.left() + 40));
    if (edges_ & Qt::TopEdge) g.setTop(std::min(g.top() + delta.y(), g.bottom() - 30));
    if (edges_ & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + 30));
    panel_->setGeometry(g);
    return true;
  }
  // Cursor shapes are updated only while the mouse hovers over the panel itself with no drag under
  // way.
  if (watched == panel_) {
    const Qt::Edges e = edgesAt(me->position().toPoint());
    if ((e & Qt::LeftEdge && e & Qt::TopEdge) || (e & Qt::RightEdge && e & Qt::BottomEdge))
      panel_->setCursor(Qt::SizeFDiagCursor);
    else if ((e & Qt::RightEdge && e & Qt::TopEdge) || (e & Qt::LeftEdge && e & Qt::BottomEdge))
      panel_->setCursor(Qt::SizeBDiagCursor);
    else if (e & (Qt::LeftEdge | Qt::RightEdge))
      panel_->setCursor(Qt::SizeHorCursor);
    else if (e & (Qt::TopEdge | Qt::BottomEdge))
      panel_->setCursor(Qt::SizeVerCursor);
    else
      panel_->unsetCursor();
  }
  return false;
}

// The title and text are HTML-escaped before each carriage return becomes a line break, so the
// text cannot inject markup. The tooltip flags make it a separate floating window.
BalloonTip::BalloonTip(QWidget* over, const QString& title, const QString& text, const QColor& background,
                       const QColor& foreground)
    : QLabel(over, Qt::ToolTip | Qt::FramelessWindowHint), over_(over) {
  setObjectName("BalloonTip");
  const QString html = "<b>" + title.toHtmlEscaped() + "</b><br>" + text.toHtmlEscaped().replace("\r", "<br>");
  setText(html);
  setTextFormat(Qt::RichText);
  setMargin(8);
  setStyleSheet(QString("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; }")
                    .arg(background.name(), foreground.name(), foreground.name()));
  // The filter on the watched widget catches its tooltip event, which is what shows the balloon.
  over_->installEventFilter(this);
}

// shown_ stops a second showing. The filter is removed, so later tooltips reach the widget as
// usual. The balloon sits 12 and 16 pixels off the pointer. The single-shot timer is tied to this
// object, so it does nothing once the balloon is gone.
void BalloonTip::showAt(QPoint globalPos) {
  if (shown_) return;
  shown_ = true;
  over_->removeEventFilter(this);
  adjustSize();
  move(globalPos + QPoint(12, 16));
  show();
  // Shown once: it goes when the mouse moves on or after a while.
  QTimer::singleShot(8000, this, &QWidget::hide);
}

// The tooltip event is consumed, so the widget's own tooltip does not appear as well.
bool BalloonTip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == over_ && event->type() == QEvent::ToolTip) {
    showAt(static_cast<QHelpEvent*>(event)->globalPos());
    return true;
  }
  return false;
}

// The balloon deletes itself only after it has been shown, whether it was hidden by the timer, a
// click or anything else.
void BalloonTip::hideEvent(QHideEvent* event) {
  QLabel::hideEvent(event);
  if (shown_) deleteLater();
}

void BalloonTip::mousePressEvent(QMouseEvent*) { hide(); }

}  // namespace brenquil
