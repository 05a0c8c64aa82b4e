/*
 * Implements the window's services with Qt and the desktop. The dialogs open over the active
 * window and return nullopt when cancelled, so a cancel is told apart from an empty answer. The
 * shell calls return the shell result codes kShellOk, kShellFileNotFound and kShellNoAssociation.
 * They open addresses and files through QDesktopServices and start other programs detached, with
 * argument lists. The window-system calls use the primary screen and QWindow's system move and
 * resize.
 */
#include "app/platform/qt_services.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include "archive/dialog_hooks.h"

namespace brenquil {

std::optional<QString> QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                           bool masked, int maxLength) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(initial);
  dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  // QInputDialog has no length limit of its own, so the limit is set on its line edit.
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(maxLength);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void QtDialogs::messageBox(const QString& caption, const QString& text) {
  QMessageBox::information(QApplication::activeWindow(), caption, text, QMessageBox::Ok);
}

std::optional<QString> QtDialogs::openFile(const QString& title, const QString& filter, const QString& initialDir) {
  // "Description|*.ext" becomes Qt's "Description (*.ext)"; the pattern matches either case.
  const int bar = filter.indexOf('|');
  // "Books|*.bbg" gives "Books (*.bbg *.BBG)". A filter without a bar, such as "*.fce", gives "
  // (*.fce *.FCE)" with an empty description.
  QString pattern = bar < 0 ? filter : filter.mid(bar + 1);
  const QString qtFilter = (bar < 0 ? QString() : filter.left(bar)) + " (" + pattern.toLower() + " " + pattern.toUpper() + ")";
  QFileDialog dialog(QApplication::activeWindow(), title, initialDir, qtFilter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& filter, const QString& suggested) {
  const int bar = filter.indexOf('|');
  // The pattern is used as written, with no upper-case variant added. A cancelled dialog returns
  // an empty path, which becomes nullopt.
  const QString qtFilter = bar < 0 ? filter : filter.left(bar) + " (" + filter.mid(bar + 1) + ")";
  const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested, qtFilter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

FailureAnswer QtDialogs::abortRetryIgnore(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                  QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QApplication::activeWindow());
  switch (box.exec()) {
    case QMessageBox::Retry: return FailureAnswer::Retry;
    case QMessageBox::Ignore: return FailureAnswer::Ignore;
    // Every result other than Retry or Ignore counts as Abort.
    default: return FailureAnswer::Abort;
  }
}

void QtDialogs::showError(const QString& text) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

namespace {

// Starts a program with an argument list (never through a shell) and reports like the shell.
int startDetached(const QString& program, const QStringList& arguments) {
  // A program that is not on the search path is reported as having no association, like a file
  // type with no opener.
  if (QStandardPaths::findExecutable(program).isEmpty()) return kShellNoAssociation;
  return QProcess::startDetached(program, arguments) ? kShellOk : kShellNoAssociation;
}

bool looksLikeAddress(const QString& target) {
  const QUrl url(target);
  // A one-letter scheme, such as a drive letter in "C:/x", does not make an address, and file:
  // URLs go on to the file checks.
  return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

}  // namespace

int QtShell::open(const QString& target) {
  if (looksLikeAddress(target)) return QDesktopServices::openUrl(QUrl(target)) ? kShellOk : kShellNoAssociation;
  const QFileInfo info(target);
  // An address written without its scheme, as people write them, is a web address unless a
  // file of that name is there.
  if (!info.exists() && target.startsWith("www.", Qt::CaseInsensitive))
    return QDesktopServices::openUrl(QUrl("http://" + target)) ? kShellOk : kShellNoAssociation;
  if (!info.exists()) return kShellFileNotFound;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kShellOk : kShellNoAssociation;
}

int QtShell::viewPicture(const QString& path) {
  if (!QFileInfo::exists(path)) return kShellFileNotFound;
  // The first of these viewers found on the search path is used.
  for (const char* viewer : {"eog", "ristretto", "gpicview", "feh", "display"}) {
    if (!QStandardPaths::findExecutable(viewer).isEmpty()) return startDetached(viewer, {path});
  }
  // When none of the viewers is installed, the desktop's default opener is used.
  return open(path);
}

int QtShell::openWith(const QString& path) {
  // The desktop has no common Open-with dialog: let the user pick a program to run the file with.
  const QString program = QFileDialog::getOpenFileName(QApplication::activeWindow(), QObject::tr("打开方式"), "/usr/bin");
  // A cancelled pick is reported as no association.
  if (program.isEmpty()) return kShellNoAssociation;
  return QProcess::startDetached(program, {path}) ? kShellOk : kShellNoAssociation;
}

QRect QtWindowSystem::primaryWorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, a 1024 by 768 area is assumed.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A null window is answered with false.
bool QtWindowSystem::startSystemMove(QWindow* window) { return window && window->startSystemMove(); }

bool QtWindowSystem::startSystemResize(QWindow* window, Qt::Edges edges) {
  return window && window->startSystemResize(edges);
}

QPoint QtWindowSystem::cursorPos() { return QCursor::pos(); }

}  // namespace brenquil
