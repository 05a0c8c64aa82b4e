#pragma once

// Builds books and program files for the widget tests and starts the real window on them.
#include <QApplication>
#include <memory>
#include <string>

#include "app/Unitmain.h"
#include "app/application.h"
#include "tests/gui/fakes.h"
#include "tests/support_source_tree.h"

namespace brenquil::test {

// A book built from a source given as files; with its search index unless told otherwise.
std::string BuildBookBytes(const std::map<std::string, std::string>& files, bool searchIndex = true);

// A small book with every feature the tests touch.
const std::map<std::string, std::string>& SampleBookSource();

struct Reader {
  FakeDialogs dialogs;
  FakeShell shell;
  FakeWindowSystem windowSystem;
  TempFolder folder;
  std::unique_ptr<TBrenquilExeBook> window;

  ~Reader();
  // A program file without a book (plain mode), or carrying `book` (book mode).
  QString writeProgram(const std::string& book = {});
  // How the window is started on such a program: schemes are read from and saved into the
  // test's folder, the default scheme is "Face001.Fce" there.
  StartupInfo startupFor(const std::string& book = {}, const QStringList& arguments = {});
  // Creates the window on the program, with command-line arguments, and shows it.
  TBrenquilExeBook& start(const std::string& book = {}, const QStringList& arguments = {});
  TBrenquilExeBook& startWith(const StartupInfo& startup);
  // Runs a handler as events run: its exceptions become error messages, worded as the program
  // shows them.
  void guarded(const std::function<void()>& handler);
  QString writeFile(const std::string& name, const std::string& bytes);
};

// The frame's controls and the context menu's items, by their names in the window layout.
template <typename T = QWidget>
T* Part(const TBrenquilExeBook& w, const char* name) {
  return qobject_cast<T*>(w.skin().part(name));
}
inline TImage* Picture(const TBrenquilExeBook& w, const char* name) { return w.skin().picture(name); }
inline TMenuItem* MenuItem(const TBrenquilExeBook& w, const char* name) { return w.skin().menuItem(name); }

// The text the note view shows, trimmed.
QString NoteText(const TBrenquilExeBook& w);
// Focuses the tree's entry `node` (in display order) and clicks, as the reader does.
void ClickNode(TBrenquilExeBook& w, int node);
std::string NoteIdOf(const TBrenquilExeBook& w, int node);
// A mouse event of `type` at `local` in `widget`, sent to it; the left button is held except on
// release.
void Send(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton);
// A picture saved in `format` ("JPG", "PNG", "BMP").
QByteArray Encoded(const QImage& picture, const char* format);

}  // namespace brenquil::test
