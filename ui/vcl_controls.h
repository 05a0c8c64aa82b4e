#pragma once

// Small widgets for the window's panels, pictures, labels, speed buttons and menu items: explicit
// geometry, an alignment inside the parent, a Tag and a Hint, and mouse-down and double-click
// callbacks (a double-click first, then its second press marked as double).
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace brenquil {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TMouseDown {
  Qt::MouseButton button = Qt::NoButton;  // the button that went down
  Qt::MouseButtons held;                  // every button held, the pressed one included
  bool doubleClick = false;               // the second press of a double-click
  QPoint globalPos;
  QWidget* control = nullptr;             // the control that got the press
};

using MouseDownHandler = std::function<void(const TMouseDown&)>;
using NotifyHandler = std::function<void()>;

// Reports presses and double-clicks; shared by every control kind below.
class MouseHooks {
 public:
  MouseDownHandler OnMouseDown;
  NotifyHandler OnDblClick;

 protected:
  // Returns true when the event was a press or double-click and was reported.
  bool reportMouse(QWidget* self, QEvent* event);
};

// Sets the control's place in its parent and remembers its alignment for AlignControls.
void SetAlign(QWidget* control, TAlign align);
TAlign AlignOf(const QWidget* control);
// Lays out the aligned children of a parent: top, bottom, left, right, then client in what is
// left; each class in creation order, so that the frame's edges take their room first.
void AlignControls(QWidget* parent);

class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent, const char* name);
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
};

// A picture control; stretched pictures fill the control.
class TImage : public QLabel, public MouseHooks {
  Q_OBJECT
 public:
  TImage(QWidget* parent, const char* name, bool stretch = true);
  void setPicture(const QPixmap& picture);
  QPixmap picture() const { return picture_; }
  bool hasPicture() const { return !picture_.isNull(); }
  QString Hint;  // the file the picture last came from

 protected:
  bool event(QEvent* event) override;

 private:
  QPixmap picture_;
};

// A transparent label: a resize grip or a title.
class TLabel : public QLabel, public MouseHooks {
  Q_OBJECT
 public:
  TLabel(QWidget* parent, const char* name);

 protected:
  bool event(QEvent* event) override;
};

class TSpeedButton : public QToolButton, public MouseHooks {
  Q_OBJECT
 public:
  TSpeedButton(QWidget* parent, const char* name);
  int Tag = 0;

 protected:
  bool event(QEvent* event) override;
};

// A context-menu item: an action with a Tag (the number its handler tells items apart by) and a
// Hint. The caption "-" makes a separator.
class TMenuItem : public QAction {
  Q_OBJECT
 public:
  TMenuItem(QObject* parent, const char* name, const QString& caption);
  int Tag = 0;
  QString Hint;
};

}  // namespace brenquil
