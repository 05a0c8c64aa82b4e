// The reader's start before and around the window: the command line answered without a display,
// a missing display said in words, and the toolkit's own dialogs in the window's language.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/language.h"
#include "app/platform/qt_services.h"
#include "tests/gui/test_main.h"

using namespace brenquil;

namespace {

struct Run {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString out, err;
};

// The reader started with no display of any kind in its environment, or with `display` as its
// DISPLAY.
Run RunWithoutDisplay(const QStringList& arguments, const QString& display = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  if (!display.isEmpty()) env.insert("DISPLAY", display);
  QProcess reader;
  reader.setProcessEnvironment(env);
  reader.start(BRENQUIL_READER_PROGRAM, arguments);
  Run run;
  if (!reader.waitForFinished(60000)) {
    reader.kill();
    reader.waitForFinished();
    return run;
  }
  run.exitCode = reader.exitCode();
  run.status = reader.exitStatus();
  run.out = QString::fromUtf8(reader.readAllStandardOutput());
  run.err = QString::fromUtf8(reader.readAllStandardError());
  return run;
}

// Every text a person reads in a dialog: its title, labels and buttons.
QStringList VisibleTexts(QWidget* dialog) {
  QStringList texts{dialog->windowTitle()};
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->isVisible()) texts << label->text();
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->isVisible()) texts << button->text();
  return texts;
}

// Texts the toolkit writes in English that a Chinese window must not show.
QStringList EnglishIn(const QStringList& texts) {
  static const QRegularExpression word("[A-Za-z]{2,}");
  QStringList english;
  for (const QString& text : texts) {
    QString plain = text;
    plain.remove('&');  // mnemonics
    plain.remove(QRegularExpression(R"(\([^)]*\*\.[^)]*\))"));  // the filter's own patterns
    plain.remove(QRegularExpression(R"(\*\.\w+)"));
    if (plain.contains(word)) english << text;
  }
  return english;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void commandLineWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("onStdout");
    QTest::addColumn<QString>("onStderr");
    QTest::addColumn<QString>("display");
    QTest::newRow("--help prints the arguments") << QStringList{"--help"} << 0 << "--no-remember" << "" << "";
    QTest::newRow("-h prints them too") << QStringList{"-h"} << 0 << "Usage: brenquil" << "" << "";
    QTest::newRow("--version prints the version") << QStringList{"--version"} << 0 << "brenquil " << "" << "";
    QTest::newRow("--help after other arguments") << QStringList{"w=800", "--help"} << 0 << "--note NOTE" << "" << "";
    QTest::newRow("--help as the name of a note is a name")
        << QStringList{"--note", "--help"} << 1 << "" << "cannot open a display" << "";
    QTest::newRow("no arguments and no display") << QStringList{} << 1 << "" << "cannot open a display" << "";
    QTest::newRow("a library and no display") << QStringList{"book.bbg"} << 1 << "" << "cannot open a display" << "";
    QTest::newRow("a display that is not there") << QStringList{} << 1 << "" << "cannot open a display" << ":987";
    QTest::newRow("--help with a display that is not there") << QStringList{"--help"} << 0 << "Usage" << "" << ":987";
  }
  void commandLineWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, onStdout);
    QFETCH(QString, onStderr);
    QFETCH(QString, display);
    const Run run = RunWithoutDisplay(arguments, display);
    QCOMPARE(run.status, QProcess::NormalExit);  // no abort inside the toolkit
    QCOMPARE(run.exitCode, exitCode);
    if (onStdout.isEmpty()) QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    else QVERIFY2(run.out.contains(onStdout), qPrintable(run.out));
    if (onStderr.isEmpty()) QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    else QVERIFY2(run.err.contains(onStderr), qPrintable(run.err));
  }

  // Under a Chinese locale the toolkit's file dialog and message box speak Chinese too.
  void toolkitDialogsInChinese() {
    UseLanguage(QLocale(QLocale::Chinese, QLocale::China));
    QtDialogs dialogs;
    QStringList shown;
    const auto closeWhenShown = [&shown] {
      QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = VisibleTexts(dialog);
        dialog->reject();
      });
    };
    closeWhenShown();
    QVERIFY(!dialogs.openFile(QString::fromUtf8("打开笔记库"), "BBG|*.bbg", QDir::tempPath()));
    QVERIFY(!shown.isEmpty());
    QVERIFY2(EnglishIn(shown).isEmpty(), qPrintable(EnglishIn(shown).join(" | ")));

    shown.clear();
    closeWhenShown();
    dialogs.messageBox(QString::fromUtf8("提示"), QString::fromUtf8("完成"));
    QVERIFY(!shown.isEmpty());
    QVERIFY2(EnglishIn(shown).isEmpty(), qPrintable(EnglishIn(shown).join(" | ")));
  }
};

BRENQUIL_GUI_TEST_MAIN(StartupTest)
#include "startup_test.moc"
