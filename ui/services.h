#pragma once

// What the reader asks of the desktop, behind interfaces so that tests can script it.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QWindow;

namespace brenquil {

enum class FailureAnswer;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal input box; nullopt on Cancel. `masked` hides what is typed (passwords).
  virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                          bool masked, int maxLength) = 0;
  // A modal message box with one OK button.
  virtual void messageBox(const QString& caption, const QString& text) = 0;
  // The open-file dialog; nullopt on Cancel. `filter` is "Description|*.ext".
  virtual std::optional<QString> openFile(const QString& title, const QString& filter, const QString& initialDir) = 0;
  // The save-file dialog, starting at `suggested`; nullopt on Cancel.
  virtual std::optional<QString> saveFile(const QString& title, const QString& filter, const QString& suggested) = 0;
  // The archive layer's Abort/Retry/Ignore question.
  virtual FailureAnswer abortRetryIgnore(const QString& text) = 0;
  // An error that escaped a handler.
  virtual void showError(const QString& text) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file, folder or address with the desktop's default program. Returns a result code
  // as the shell reports it: above 32 success, 2 not found, others failures.
  virtual int open(const QString& target) = 0;
  // Shows a picture in the desktop's picture viewer.
  virtual int viewPicture(const QString& path) = 0;
  // Lets the user pick a program for the file.
  virtual int openWith(const QString& path) = 0;
};

// Shell result codes the reader tells apart.
inline constexpr int kShellOk = 33;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual QRect primaryWorkArea() = 0;
  // Hands a move or a resize from the given edges to the window manager; false when it has
  // none to offer (the window then follows the mouse itself).
  virtual bool startSystemMove(QWindow* window) = 0;
  virtual bool startSystemResize(QWindow* window, Qt::Edges edges) = 0;
  virtual QPoint cursorPos() = 0;
};

struct Services {
  Dialogs* dialogs = nullptr;
  Shell* shell = nullptr;
  WindowSystem* windowSystem = nullptr;
};

// How the program was started.
struct StartupInfo {
  QString programPath;   // the program file, which may carry a book
  QStringList arguments;  // command-line arguments after the program
  QString schemeFolder;   // where schemes are read and saved
  QString defaultScheme;  // the scheme loaded in plain mode
  QString stateFolder;    // where the places left off in books are remembered; empty: nowhere
};

}  // namespace brenquil
