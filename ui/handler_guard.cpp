/*
 * Keeps one process-wide reporter in a function-local static and runs handlers through it;
 * WindowShortcut connects a window-wide shortcut's activation to a guarded handler.
 */
#include "ui/handler_guard.h"

#include <QShortcut>
#include <QWidget>

namespace brenquil {
namespace {

HandlerErrorReporter& reporter() {
  static HandlerErrorReporter installed;
  return installed;
}

}  // namespace

void SetHandlerErrorReporter(HandlerErrorReporter r) { reporter() = std::move(r); }

void RunGuarded(const std::function<void()>& handler) {
  if (!reporter()) {
    handler();
    return;
  }
  try {
    handler();
  } catch (const std::exception& e) {
    // Only std::exception is caught, so other thrown types propagate even when a reporter is
    // installed.
    reporter()(e);
  }
}

QShortcut* WindowShortcut(QWidget* window, const QKeySequence& keys, const char* name, QObject* receiver,
                          std::function<void()> handler) {
  auto* shortcut = new QShortcut(keys, window);
  shortcut->setObjectName(name);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, receiver, Guarded(std::move(handler)));
  return shortcut;
}

}  // namespace brenquil
