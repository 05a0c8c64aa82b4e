#pragma once

#include <QApplication>
#include <functional>

namespace brenquil {

class Dialogs;

// The application object: an exception that escapes an event handler is shown in a message
// box with its message, and the program goes on.
class BrenquilApplication : public QApplication {
 public:
  BrenquilApplication(int& argc, char** argv);
  ~BrenquilApplication() override;
  void setErrorDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
  Dialogs* errorDialogs() const { return dialogs_; }
  bool notify(QObject* receiver, QEvent* event) override;
  // Runs a handler the way events do: its exceptions are shown, not thrown.
  void guarded(const std::function<void()>& handler);

 private:
  void show(const QString& message);
  Dialogs* dialogs_ = nullptr;
};

}  // namespace brenquil
