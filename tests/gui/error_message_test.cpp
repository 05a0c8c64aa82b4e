// What the reader shows for an error that escapes a handler: file names as they are on disk,
// texts of books and archives from the book's code page, whichever the message mixes in.
#include <QAction>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/ansi_text.h"
#include "app/exception_text.h"
#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/failure_reporter.h"
#include "archive/stream.h"
#include "base/error.h"
#include "book/core/link_text.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/failing_stream.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"

using namespace brenquil;
using namespace brenquil::test;

class ErrorMessageTest : public QObject {
  Q_OBJECT

 private slots:
  void eachTextKeepsItsEncoding() {
    const QString path = QString::fromUtf8("/home/读者/界面/Face-1.Fce");
    const std::string pathOnDisk = QFile::encodeName(path).toStdString();
    // In the book's code page these bytes are also valid UTF-8, so a guess by validity fails.
    const QString member = QString::fromUtf8("图片.jpg");
    const struct {
      const char* name;
      std::function<void()> raise;
      QString shown;
    } rows[] = {
        {"a file that cannot be created", [&] { throw EFCreateError(pathOnDisk, "No such file or directory"); },
         "Cannot create file \"" + path + "\". No such file or directory"},
        {"an archive that is not there",
         [&] { throw MakeArcException("CKuFNTem", native::kArchiveFileNotFound, {pathOnDisk}); },
         "CKuFNTem: File \"" + path + "\" not found - Native error: 00012"},
        {"a member that is not there",
         [&] { throw MakeArcException("CKuFN", native::kMemberNotFound, {ToAnsi(member)}); },
         "CKuFN: File \"" + member + "\" not found - Native error: 00015"},
        {"a link of the book's own text",
         [] { (void)ParseNoteLocation(ToAnsi(QString::fromUtf8("第一|1|2|3"))); },
         QString::fromUtf8("'第一' is not a valid integer value")},
        {"a picture of ours",
         [&] { throw Error(ErrorKind::Picture, ("Unsupported picture format: " + path).toStdString()); },
         "Unsupported picture format: " + path},
        {"a picture the window cannot load",
         [&] { throw std::runtime_error(("Cannot load the picture " + path).toStdString()); },
         "Cannot load the picture " + path},
    };
    for (const auto& row : rows) {
      try {
        row.raise();
        QFAIL(row.name);
      } catch (const std::exception& e) {
        QVERIFY2(ExceptionText(e) == row.shown, qPrintable(QString(row.name) + ": " + ExceptionText(e)));
      }
    }
  }

  // An archive nobody closed fails to close in its destructor: the window's notice line says
  // so, the name of the file as it reads on disk; once the window is gone, stderr does again.
  void anArchiveThatFailsToCloseIsToldOnTheNoticeLine() {
    const std::string before = BuildArchive({{"a", "alpha"}});
    {
      Reader r;
      auto& w = r.start();
      {
        FailingStream s(before);
        TArchiver a;
        a.OpenArchive(s, false);
        a.BeginUpdate();
        a.AddFromString("new", std::string(5000, 'x'), 32);
        s.failAt = 1;
      }
      QTRY_VERIFY(w.noticeLine()->isVisible());
      QVERIFY2(w.noticeLine()->text().startsWith("Closing the archive failed: "), qPrintable(w.noticeLine()->text()));
      QVERIFY(r.dialogs.errors.isEmpty());
    }
    QCOMPARE(GetFailureReporter(), nullptr);
  }

  // Through the application, as the menu runs the command: the folder's name reads as it is.
  void savingASchemeIntoAFolderThatFails() {
    Reader r;
    StartupInfo startup = r.startupFor();
    startup.schemeFolder += QString::fromUtf8("/界面");  // the program never creates it
    auto& w = r.startWith(startup);
    r.dialogs.inputAnswers = {QString("Blue")};
    QTimer::singleShot(0, MenuItem(w, "ExeSaveFN"), &QAction::trigger);
    QTRY_COMPARE(r.dialogs.errors.size(), 1);
    const QString shown = r.dialogs.errors.first();
    QVERIFY2(shown.startsWith("Cannot create file \"" + startup.schemeFolder + "/Face-"), qPrintable(shown));
    QVERIFY(!w.skin().CKuFNTem().Active());
  }
};

BRENQUIL_GUI_TEST_MAIN(ErrorMessageTest)
#include "error_message_test.moc"
