#include "app/application.h"

#include <QString>
#include <exception>

#include "app/ansi_text.h"
#include "app/platform/services.h"

namespace brenquil {

BrenquilApplication::BrenquilApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void BrenquilApplication::show(const char* message) {
  if (dialogs_) dialogs_->showError(FromAnsi(message));
}

bool BrenquilApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    show(e.what());
  } catch (...) {
    show("Unknown error");
  }
  return false;
}

void BrenquilApplication::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    show(e.what());
  } catch (...) {
    show("Unknown error");
  }
}

}  // namespace brenquil
