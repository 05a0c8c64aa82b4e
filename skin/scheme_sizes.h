#pragma once

// The twelve border sizes of the look, in the order of their scheme keys and menu items.
#include <QWidget>
#include <array>

namespace brenquil {

struct SizeSlot {
  QWidget* control;
  bool width;  // the control's width, else its height
  int get() const { return width ? control->width() : control->height(); }
  void set(int value) const;  // also realigns the control's parent
};

}  // namespace brenquil
