/*
 * Builds book bytes from source files with the book tool, writes a program file with the book
 * after it, and starts the real window on that program with fake dialogs, shell and window system.
 * A Reader owns the fakes, the temporary folder and the window. Its start registers the fake
 * dialogs as the application's error dialogs before creating the window, and its destructor
 * removes them again. The free helpers read the note, click the tree, send mouse events and encode
 * pictures for the tests.
 */
#include "tests/gui/reader_fixture.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <array>

#include "app/exception_text.h"
#include "book/core/book_offset.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "tools/book/book_builder.h"

namespace brenquil::test {

// The source is written to a temporary folder and read back with ReadBookSource, so it goes
// through the same reading as a book source on disk.
std::string BuildBookBytes(const std::map<std::string, std::string>& files, bool searchIndex) {
  TempFolder src;
  src.writeAll(files);
  tool::BuildOptions options;
  options.searchIndex = searchIndex;
  return tool::BuildBook(tool::ReadBookSource(src.path()), options).bytes;
}

const std::map<std::string, std::string>& SampleBookSource() {
  // Static, so the map is built once and the returned reference stays valid; tests that change it
  // take a copy first.
  static const std::map<std::string, std::string> files = {
      {"book.ini", "[Book]\nTitle=Sample\n"},
      {"toc.txt", "First = first.md\n  Child = child.md\nLocked = locked.md\nPopup = popup.md\n"},
      {"first.md",
       "---\nattachments: a.txt\n---\n<a name=\"one\"></a>First note\n\nline two\n\n"
       "[child](child.md#deep) [sel](child.md#item=1,0,1,4) [file](attachment:a.txt)\n\n"
       "[ok](button:message:Hi) [yes](checkbox:1) [no](checkbox:0)\n"},
      {"a.txt", "attachment text"},
      {"child.md", "Child text\n\nSecond paragraph\n\n<a name=\"deep\"></a>Deep place\n"},
      {"locked.md", "---\npassword: secret\n---\nLocked text\n"},
      {"popup.md", "---\npopup: tip.md\npopup-caption: Cap\n---\nWith a pop-up\n"},
      {"tip.md", "tip\n"},
  };
  return files;
}

QString Reader::writeFile(const std::string& name, const std::string& bytes) {
  folder.write(name, bytes);
  return QString::fromStdString(folder / name);
}

QString Reader::writeProgram(const std::string& book) {
  // With a book, the field at kBookOffsetFieldPos records 200, the program's size, which is where
  // the appended book starts. With no book, the 200 zero bytes stay as they are.
  std::string program(200, '\0');  // stands in for a program file: only the offset field counts
  if (!book.empty()) {
    const auto field = FormatBookOffsetField(static_cast<std::int64_t>(program.size()));
    std::copy(field.begin(), field.end(), program.begin() + kBookOffsetFieldPos);
    program += book;
  }
  return writeFile("program", program);
}

StartupInfo Reader::startupFor(const std::string& book, const QStringList& arguments) {
  StartupInfo startup;
  startup.programPath = writeProgram(book);
  startup.arguments = arguments;
  startup.schemeFolder = QString::fromStdString(folder.path());
  startup.defaultScheme = startup.schemeFolder + "/Face001.Fce";
  startup.stateFolder = QString::fromStdString(folder / "state");
  return startup;
}

TBrenquilExeBook& Reader::start(const std::string& book, const QStringList& arguments) {
  return startWith(startupFor(book, arguments));
}

TBrenquilExeBook& Reader::startWith(const StartupInfo& startup) {
  // Registered before the window is created, so errors raised while it starts reach the fake
  // dialogs. This only happens when qApp is a BrenquilApplication.
  if (auto* app = dynamic_cast<BrenquilApplication*>(qApp)) app->setErrorDialogs(&dialogs);
  window = std::make_unique<TBrenquilExeBook>(Services{&dialogs, &shell, &windowSystem}, startup);
  window->show();
  // Lets the events queued by show run before the test looks at the window.
  QApplication::processEvents();
  return *window;
}

Reader::~Reader() {
  auto* app = dynamic_cast<BrenquilApplication*>(qApp);
  // Cleared only if they are still this Reader's dialogs, so a registration made by a later Reader
  // is not removed.
  if (app && app->errorDialogs() == &dialogs) app->setErrorDialogs(nullptr);
}

void Reader::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    // Only std::exception is caught; any other exception propagates to the test.
    dialogs.errors << ExceptionText(e);
  }
}

QString NoteText(const TBrenquilExeBook& w) { return w.notes().TxtEdit()->toPlainText().trimmed(); }

void ClickNode(TBrenquilExeBook& w, int node) {
  w.book().ListTree()->setCurrentIndex(w.book().tocModel()->indexOfNode(node));
  w.ListTreeClick();
}

std::string NoteIdOf(const TBrenquilExeBook& w, int node) {
  return w.book().tocModel()->nodeData(w.book().tocModel()->indexOfNode(node))->NoteId;
}

void Send(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

QByteArray Encoded(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}

}  // namespace brenquil::test
