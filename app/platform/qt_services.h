/*
 * Declares the desktop implementations of the window's Dialogs, Shell and WindowSystem interfaces.
 * main builds one of each and passes them to the window in its Services, and also hands the
 * dialogs to the application so it can show errors.
 */
#pragma once

#include "ui/services.h"

namespace brenquil {

// The real desktop: Qt dialogs, the desktop's openers, the window manager.
class QtDialogs final : public Dialogs {
 public:
  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial, bool masked,
                                  int maxLength) override;
  void messageBox(const QString& caption, const QString& text) override;
  std::optional<QString> openFile(const QString& title, const QString& filter, const QString& initialDir) override;
  std::optional<QString> saveFile(const QString& title, const QString& filter, const QString& suggested) override;
  FailureAnswer abortRetryIgnore(const QString& text) override;
  void showError(const QString& text) override;
};

// Each call returns a shell result code: kShellOk, kShellFileNotFound or kShellNoAssociation.
class QtShell final : public Shell {
 public:
  int open(const QString& target) override;
  int viewPicture(const QString& path) override;
  int openWith(const QString& path) override;
};

class QtWindowSystem final : public WindowSystem {
 public:
  QRect primaryWorkArea() override;
  bool startSystemMove(QWindow* window) override;
  bool startSystemResize(QWindow* window, Qt::Edges edges) override;
  QPoint cursorPos() override;
};

}  // namespace brenquil
