// Starts the reader window on a book and exits once its first note is painted, or, as the
// baseline, shows the smallest widget program there is and exits once its label is painted.
// "Painted" is the widget's own paint event having run, the same test for both programs.
// Desktop services are the scripted stand-ins of the widget tests, so nothing waits for a
// person.
//   reader_bench PROGRAM             a program file carrying its book
//   reader_bench PROGRAM FILE.bbg    a note library opened from the command line
//   reader_bench --minimal           a label in a window
//   reader_bench PROGRAM --expand ROW
//                                    after the first note, the first top-level entry opened,
//                                    then its child ROW expanded and its last child made the
//                                    current entry, scrolled to and painted
// Prints the milliseconds from entering main to the painted window; with --expand, a second
// line: the milliseconds from the expansion to the tree's paint.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/Unitmain.h"
#include "app/application.h"
#include "book/book_session.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/fakes.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Notes that a widget has been sent its paint event.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  bool painted() const { return painted_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  bool painted_ = false;
};

// The figure ends at the paint: both programs leave at once, without tearing down their
// windows and application, whose cost is not part of starting.
[[noreturn]] void finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// Runs the event loop until `watch` has seen its paint event (the paint itself runs after the
// filter returns, within the same processEvents call), or gives up after `limit` rounds.
bool waitForPaint(const PaintWatch& watch, int limit = 100) {
  for (int i = 0; i < limit; ++i) {
    QApplication::processEvents();
    if (watch.painted()) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  if (argc < 2) {
    std::fprintf(stderr, "usage: reader_bench PROGRAM [FILE.bbg] | --minimal\n");
    return 2;
  }
  const std::string mode = argv[1];
  int qtArgc = 1;
  if (mode == "--minimal") {
    QApplication app(qtArgc, argv);
    QLabel label("First note");
    label.resize(400, 300);
    PaintWatch watch(&label);
    label.show();
    const bool painted = waitForPaint(watch);
    std::printf("%.1f\n", msSince(start));
    finish(painted ? 0 : 1);
  }
  brenquil::BrenquilApplication app(qtArgc, argv);
  brenquil::test::FakeDialogs dialogs;
  brenquil::test::FakeShell shell;
  brenquil::test::FakeWindowSystem windowSystem;
  app.setErrorDialogs(&dialogs);
  brenquil::StartupInfo startup;
  startup.programPath = QString::fromLocal8Bit(argv[1]);
  const bool expand = argc > 3 && std::strcmp(argv[2], "--expand") == 0;
  if (argc > 2 && !expand) startup.arguments << QString::fromLocal8Bit(argv[2]);
  auto window = std::make_unique<brenquil::TBrenquilExeBook>(
      brenquil::Services{&dialogs, &shell, &windowSystem}, startup);
  PaintWatch watch(window->notes().TxtEdit()->viewport());
  window->show();
  const bool painted = waitForPaint(watch);
  std::printf("%.1f\n", msSince(start));
  if (window->notes().CurrentNoteId().empty() || !painted || !dialogs.errors.isEmpty()) {
    std::fprintf(stderr, "no note shown%s%s\n", dialogs.errors.isEmpty() ? "" : ": ",
                 dialogs.errors.join("; ").toLocal8Bit().constData());
    finish(1);
  }
  if (expand) {
    QTreeView* tree = window->book().ListTree();
    const QAbstractItemModel* model = tree->model();
    const QModelIndex top = model->index(0, 0);
    PaintWatch opened(tree->viewport());
    tree->expand(top);
    waitForPaint(opened);
    const QModelIndex chapter = model->index(std::atoi(argv[3]), 0, top);
    if (model->rowCount(chapter) == 0) {
      std::fprintf(stderr, "entry %s of the first has no children\n", argv[3]);
      finish(1);
    }
    PaintWatch jumped(tree->viewport());
    const auto from = std::chrono::steady_clock::now();
    tree->expand(chapter);
    const QModelIndex last = model->index(model->rowCount(chapter) - 1, 0, chapter);
    tree->setCurrentIndex(last);
    tree->scrollTo(last);
    const bool shown = waitForPaint(jumped);
    std::printf("%.2f\n", msSince(from));
    finish(shown && tree->currentIndex() == last ? 0 : 1);
  }
  finish(0);
}
