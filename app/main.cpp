// The reader's program entry.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Unitmain.h"
#include "reading/core/reading_state.h"
#include "app/application.h"
#include "app/platform/qt_services.h"
#include "brenquil/settings.h"

namespace {

// Schemes live in "Interface" beside the program. An installed reader whose folder is not
// writable reads its default scheme from the installed data folder and keeps the user's
// schemes in the per-user data folder.
void locateSchemes(brenquil::StartupInfo& startup) {
  const QString beside = QFileInfo(startup.programPath).absolutePath() + "/Interface";
  const QFileInfo besideInfo(beside);
  if (besideInfo.isDir() && besideInfo.isWritable()) {
    startup.schemeFolder = beside;
    startup.defaultScheme = beside + "/Face001.Fce";
    return;
  }
  const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Interface";
  QDir().mkpath(user);
  startup.schemeFolder = user;
  startup.defaultScheme = beside + "/Face001.Fce";
  if (!QFileInfo::exists(startup.defaultScheme)) {
    const QString installed =
        QStandardPaths::locate(QStandardPaths::AppDataLocation, "Interface/Face001.Fce");
    startup.defaultScheme = installed.isEmpty() ? QString(BRENQUIL_DATA_DIR "/Interface/Face001.Fce") : installed;
  }
}

constexpr const char* kUsage =
    "Usage: brenquil [FILE.bbg] [FILE.fce] [w=WIDTH] [h=HEIGHT] [--note NOTE] [--no-remember]\n"
    "       brenquil --help | --version\n"
    "\n"
    "Shows the book the program carries, or the note library FILE.bbg.\n"
    "\n"
    "  FILE.bbg       open this note library\n"
    "  FILE.fce       load this interface scheme\n"
    "  w=WIDTH        the window's width in pixels\n"
    "  h=HEIGHT       the window's height in pixels\n"
    "  --note NOTE    open the book at NOTE: a NoteId or a title path such as \"Chapter/Section\"\n"
    "  --no-remember  neither restore nor save where each book was left\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "F1 in the window lists the keys. See brenquil(1).\n";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Without a display the toolkit aborts while the application object is built; say so first.
// A platform asked for by name (offscreen, minimal, a VNC server) is taken at its word.
bool HasDisplay(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (IsSet("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
#else
  (void)argc;
  (void)argv;
  return true;
#endif
}

// While the application object is built, the toolkit ends the program with a fatal message when
// the display named cannot be reached (a DISPLAY left over from a closed session): that ends as
// a missing display does, with the toolkit's words after ours.
void DisplayFailureEndsQuietly(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "brenquil: cannot open a display: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the toolkit starts, so they work without a display. The word after
  // --note is a note's name, whatever it reads.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--note") == 0) {
      ++i;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("brenquil %s\n", brenquil::settings::kVersion);
      return 0;
    }
  }
  if (!HasDisplay(argc, argv)) {
    std::fputs("brenquil: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
    return 1;
  }
  const QtMessageHandler toolkitHandler = qInstallMessageHandler(DisplayFailureEndsQuietly);
  brenquil::BrenquilApplication app(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  QCoreApplication::setApplicationName("brenquil");
  brenquil::QtDialogs dialogs;
  brenquil::QtShell shell;
  brenquil::QtWindowSystem windowSystem;
  app.setErrorDialogs(&dialogs);

  brenquil::StartupInfo startup;
  startup.programPath = QCoreApplication::applicationFilePath();
  const QStringList arguments = QCoreApplication::arguments();
  startup.arguments = arguments.mid(1);
  locateSchemes(startup);
  try {
    startup.stateFolder = QString::fromStdString(brenquil::ReadingStateStore::DefaultFolder().string());
  } catch (const std::exception&) {
    // No home folder: nothing is remembered.
  }

  std::unique_ptr<brenquil::TBrenquilExeBook> window;
  app.guarded([&] {
    window = std::make_unique<brenquil::TBrenquilExeBook>(brenquil::Services{&dialogs, &shell, &windowSystem}, startup);
  });
  if (!window) return 1;
  app.guarded([&] { window->show(); });
  return app.exec();
}
