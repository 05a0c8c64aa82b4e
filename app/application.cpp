/*
 * Sets the language from the system locale, then shows in the error dialog any exception thrown
 * during event delivery or inside guarded. The handler-error reporter is installed at construction
 * and replaced with an empty one at destruction, so it no longer refers to this object.
 */
#include "app/application.h"
#include "app/language.h"

#include <QString>
#include <exception>

#include "app/exception_text.h"
#include "ui/handler_guard.h"
#include "ui/services.h"

namespace brenquil {

BrenquilApplication::BrenquilApplication(int& argc, char** argv) : QApplication(argc, argv) {
  UseLanguage(QLocale::system());
  SetHandlerErrorReporter([this](const std::exception& e) { show(ExceptionText(e)); });
}

BrenquilApplication::~BrenquilApplication() { SetHandlerErrorReporter({}); }

void BrenquilApplication::show(const QString& message) {
  // With no dialogs set, the message is dropped.
  if (dialogs_) dialogs_->showError(message);
}

bool BrenquilApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    show(ExceptionText(e));
  } catch (...) {
    show("Unknown error");
  }
  // An event whose handler threw counts as not handled.
  return false;
}

void BrenquilApplication::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    show(ExceptionText(e));
  } catch (...) {
    show("Unknown error");
  }
}

}  // namespace brenquil
