#pragma once

// The hourglass for the whole application while a guard is in scope; every way out, errors
// included, brings the previous cursor back.
#include <QApplication>

namespace brenquil {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace brenquil
