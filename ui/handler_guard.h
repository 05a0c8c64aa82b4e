#pragma once

// Qt's own frames (a menu item's activation, for one) are built without exception support: an
// exception that unwinds through them skips their clean-up, which leaks and can leave their
// state half-changed. Handlers connected to Qt's signals therefore run through Guarded: an
// exception that escapes them goes to the reporter the application installed, which shows it
// as it shows any other handler's error. Without a reporter (in tests) it propagates.
#include <exception>
#include <functional>
#include <utility>

class QKeySequence;
class QObject;
class QShortcut;
class QWidget;

namespace brenquil {

using HandlerErrorReporter = std::function<void(const std::exception&)>;

// Installs the process-wide reporter (an empty one removes it).
void SetHandlerErrorReporter(HandlerErrorReporter reporter);

// Runs `handler`; an escaping exception goes to the reporter when one is installed.
void RunGuarded(const std::function<void()>& handler);

// A slot for connect() that takes none of the signal's arguments: runs `handler` through
// RunGuarded.
template <typename F>
auto Guarded(F handler) {
  return [handler = std::move(handler)] { RunGuarded(handler); };
}

// A shortcut of the whole window (named `name`, for tests) whose handler runs guarded, for as
// long as `receiver` lives.
QShortcut* WindowShortcut(QWidget* window, const QKeySequence& keys, const char* name, QObject* receiver,
                          std::function<void()> handler);

}  // namespace brenquil
