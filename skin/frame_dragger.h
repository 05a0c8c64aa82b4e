#pragma once

// Moves or resizes a frameless window by following the mouse, for platforms whose window
// manager offers no move or resize of its own (or when there is no window manager at all).
#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

namespace brenquil {

class FrameDragger : public QObject {
  Q_OBJECT
 public:
  explicit FrameDragger(QWidget* window);
  // Starts following the mouse from the control that got the press; edges empty means move.
  void begin(QWidget* control, QPoint globalPos, Qt::Edges edges);
  bool active() const { return control_ != nullptr; }
  // Limits each size the drag asks for, as the window's resize check does for every other
  // change of its size; the edge opposite the dragged one stays where it is.
  std::function<void(int& width, int& height)> OnCanResize;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QWidget* control_ = nullptr;
  QPoint start_;
  QRect startGeometry_;
  Qt::Edges edges_;
};

}  // namespace brenquil
