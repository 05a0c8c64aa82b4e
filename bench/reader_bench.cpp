// Starts the reader window on a book and exits once its first note is painted, or, as the
// baseline, shows the smallest widget program there is. Desktop services are the scripted
// stand-ins of the widget tests, so nothing waits for a person.
//   reader_bench PROGRAM             a program file carrying its book
//   reader_bench PROGRAM FILE.bbg    a note library opened from the command line
//   reader_bench --minimal           a label in a window
// Prints the milliseconds from entering main to the painted window.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/Unitmain.h"
#include "app/application.h"
#include "tests/gui/fakes.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
    label.show();
    QApplication::processEvents();
    const QPixmap painted = label.grab();
    std::printf("%.1f\n", msSince(start));
    return painted.isNull() ? 1 : 0;
  }
  brenquil::BrenquilApplication app(qtArgc, argv);
  brenquil::test::FakeDialogs dialogs;
  brenquil::test::FakeShell shell;
  brenquil::test::FakeWindowSystem windowSystem;
  app.setErrorDialogs(&dialogs);
  brenquil::StartupInfo startup;
  startup.programPath = QString::fromLocal8Bit(argv[1]);
  if (argc > 2) startup.arguments << QString::fromLocal8Bit(argv[2]);
  auto window = std::make_unique<brenquil::TBrenquilExeBook>(
      brenquil::Services{&dialogs, &shell, &windowSystem}, startup);
  window->show();
  QApplication::processEvents();
  const QPixmap painted = window->grab();
  std::printf("%.1f\n", msSince(start));
  if (window->CurrentNoteId.empty() || painted.isNull() || !dialogs.errors.isEmpty()) {
    std::fprintf(stderr, "no note shown%s\n", dialogs.errors.isEmpty() ? "" : ": error message");
    return 1;
  }
  return 0;
}
