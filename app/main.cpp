// The reader's program entry.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("brenquil %s\n", brenquil::settings::kVersion);
    return 0;
  }
  brenquil::BrenquilApplication app(argc, argv);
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
