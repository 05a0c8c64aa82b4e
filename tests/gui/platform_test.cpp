// What stands in for the desktop: the archive layer's dialogs shown through the window's, and
// the shell's reading of link targets.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include "app/platform/archive_dialogs_adapter.h"
#include "app/platform/qt_services.h"
#include "tests/gui/fakes.h"
#include "tests/gui/test_main.h"
#include "tests/support_source_tree.h"

using namespace brenquil;
using namespace brenquil::test;

// Takes the addresses the desktop would open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  // The archive layer speaks the book's code page (936 here), the dialogs Unicode: a member
  // name, the current password and the typed one cross over unharmed.
  void archivePromptInTheBooksCodePage() {
    FakeDialogs dialogs;
    ArchiveDialogsAdapter adapter(&dialogs);
    SetArchiveDialogs(&adapter);
    dialogs.inputAnswers = {QString::fromUtf8("新密码"), std::nullopt};

    std::string password = "\xC3\xDC\xC2\xEB";  // 密码
    bool skip = false;
    DefaultPasswordPrompt("\xBD\xE7\xC3\xE6.txt", password, skip);  // 界面.txt
    QVERIFY(!skip);
    QCOMPARE(dialogs.inputs.at(0).caption, QString::fromUtf8("Password for \"界面.txt\""));
    QCOMPARE(dialogs.inputs.at(0).prompt, QString("Enter password: "));
    QCOMPARE(dialogs.inputs.at(0).initial, QString::fromUtf8("密码"));
    QVERIFY(dialogs.inputs.at(0).masked);
    QCOMPARE(password, std::string("\xD0\xC2\xC3\xDC\xC2\xEB"));  // 新密码

    DefaultPasswordPrompt("a.txt", password, skip);  // Cancel skips the member, the password stays
    QVERIFY(skip);
    QCOMPARE(password, std::string("\xD0\xC2\xC3\xDC\xC2\xEB"));

    dialogs.failureAnswer = FailureAnswer::Retry;
    QCOMPARE(DefaultFailurePrompt("Cannot create \"\xBD\xE7\xC3\xE6.txt\""), FailureAnswer::Retry);
    QCOMPARE(dialogs.failures,
             QStringList{QString::fromUtf8("Cannot create \"界面.txt\". File processing error, possibly disk is full")});
    SetArchiveDialogs(nullptr);
  }

  // Addresses go to the desktop; an address written without a scheme is a web address unless a
  // file of that name is there; anything else that is not there is reported as not found.
  void shellOpensAddressesAndFiles_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("url");  // what the desktop is asked to open; "" nothing
    QTest::newRow("web address") << "https://example.com/a" << kShellOk << "https://example.com/a";
    QTest::newRow("www without a scheme") << "www.example.com" << kShellOk << "http://www.example.com";
    QTest::newRow("WWW in capitals") << "WWW.Example.com/page" << kShellOk << "http://WWW.Example.com/page";
    QTest::newRow("a file named www.") << "www.notes.txt" << kShellOk << "file:www.notes.txt";
    QTest::newRow("a file") << "here.txt" << kShellOk << "file:here.txt";
    QTest::newRow("nothing there") << "missing.txt" << kShellFileNotFound << "";
    QTest::newRow("not quite an address") << "wwwexample" << kShellFileNotFound << "";
  }
  void shellOpensAddressesAndFiles() {
    QFETCH(QString, target);
    QFETCH(int, result);
    QFETCH(QString, url);
    TempFolder folder;
    folder.write("www.notes.txt", "x");
    folder.write("here.txt", "x");
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.path()));
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");

    QtShell shell;
    QCOMPARE(shell.open(target), result);

    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    QDir::setCurrent(before);
    if (url.isEmpty()) {
      QVERIFY(catcher.urls.isEmpty());
    } else if (url.startsWith("file:")) {
      const QString file = QString::fromStdString(folder / url.mid(5).toStdString());
      QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(file)});
    } else {
      QCOMPARE(catcher.urls, QList<QUrl>{QUrl(url)});
    }
  }
};

BRENQUIL_GUI_TEST_MAIN(PlatformTest)
#include "platform_test.moc"
