#pragma once

// The pop-up note panel's mouse handling (moved by its caption, resized by its border), its
// colours following the note's, and the balloon that shows a comment once when the mouse rests
// over the note.
#include <QLabel>
#include <QObject>
#include <QPalette>
#include <QPoint>
#include <QRect>

namespace brenquil {

class RichViewEdit;

// The panel's own colours (its band and caption) drawn through the colour map of the note view
// inside it, as the note's colours are: in the dark reading mode the light blue band turns deep
// blue under light text, and the light colours come back with the light mode.
class PopupPanelColours : public QObject {
  Q_OBJECT
 public:
  PopupPanelColours(QWidget* panel, RichViewEdit* view);

 private:
  void follow();
  QWidget* panel_;
  RichViewEdit* view_;
  QPalette light_;  // the panel's colours as set up, unmapped
  bool mapped_ = false;
};

class PopupPanelMouse : public QObject {
  Q_OBJECT
 public:
  // Installs itself on the panel and on its caption label; the panel's colours follow the note
  // view inside it (PopupPanelColours).
  PopupPanelMouse(QWidget* panel, QWidget* caption);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Qt::Edges edgesAt(QPoint pos) const;
  QWidget* panel_;
  QWidget* caption_;
  QPoint start_;
  QRect startGeometry_;
  Qt::Edges edges_;
  bool moving_ = false;
  bool resizing_ = false;
};

// A balloon over a widget: shown the first time the mouse rests over it, then discarded.
class BalloonTip : public QLabel {
  Q_OBJECT
 public:
  BalloonTip(QWidget* over, const QString& title, const QString& text, const QColor& background,
             const QColor& foreground);
  bool shownOnce() const { return shown_; }
  // Shows the balloon at a global position (what resting the mouse does).
  void showAt(QPoint globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* over_;
  bool shown_ = false;
};

}  // namespace brenquil
