#pragma once

// Lets the message queue run once, from inside a long loop of Qt-free code (the scrambler) or of
// the window (the tree walk of a link), so the window stays responsive.
#include <QCoreApplication>

namespace brenquil {

inline void PumpEvents() { QCoreApplication::processEvents(); }

}  // namespace brenquil
