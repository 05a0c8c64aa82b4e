// Damaged and hostile books through the real window: the reader shows an error or nothing, never
// crashes, never writes outside its attachment folder and never shows a password.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <unistd.h>

#include "book/core/private_folder.h"
#include "book/toc_model.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

constexpr int kCases = 64;

// Everything a reader can click: every entry, then on each shown note every link, picture and
// embedded control. Each action runs as an event handler does, so what it throws is recorded
// as an error message instead of ending the test.
void ClickEverything(Reader& r) {
  TBrenquilExeBook& w = *r.window;
  for (int node = 0; node < w.book().tocModel()->nodeCount(); ++node) {
    auto clickNode = [&] {
      w.book().ListTree()->setCurrentIndex(w.book().tocModel()->indexOfNode(node));
      w.ListTreeClick();
    };
    r.guarded(clickNode);
    const int items = w.notes().TxtEdit()->ItemCount();
    std::vector<std::function<void()>> actions;
    for (int item = 0; item < items; ++item) {
      const int jump = w.notes().TxtEdit()->GetJumpId(item);
      if (jump >= 0) actions.push_back([&w, jump] { w.TxtEditJump(jump); });
      actions.push_back([&w, item] { w.TxtEditRVMouseUp(Qt::LeftButton, item); });
    }
    for (const auto& action : actions) {
      r.guarded(clickNode);  // a jump may have shown another note
      r.guarded(action);
      QApplication::processEvents();
    }
    r.guarded(clickNode);
    for (QAbstractButton* control : w.notes().TxtEdit()->findChildren<QAbstractButton*>()) {
      QTest::mouseClick(control, Qt::LeftButton);
      QApplication::processEvents();
    }
  }
}

// The sample book whose first note carries one attachment.
std::string PlantedAttachmentBook() {
  auto source = SampleBookSource();
  source["first.md"] = "---\nattachments: hostile-planted.txt\n---\n[file](attachment:hostile-planted.txt)\n";
  source["hostile-planted.txt"] = "from the book";
  return BuildBookBytes(source);
}

QString AttachmentFolder() {
  return QString::fromStdString(
      EnsurePrivateFolder(QDir::tempPath().toStdString(), "brenquil-" + std::to_string(geteuid())));
}

}  // namespace

class HostileBookTest : public QObject {
  Q_OBJECT

 private slots:
  void damagedBooks_data() {
    QTest::addColumn<int>("kind");  // 0: truncated, 1: one byte flipped
    QTest::addColumn<int>("step");
    for (int step = 0; step < kCases; ++step) {
      QTest::addRow("truncated %d", step) << 0 << step;
      QTest::addRow("flipped %d", step) << 1 << step;
    }
  }
  // Evenly spaced damage over the whole book: the header, the members, their names, the
  // directory and the end record all get hit.
  void damagedBooks() {
    QFETCH(int, kind);
    QFETCH(int, step);
    static const std::string book = BuildBookBytes(SampleBookSource());
    std::string damaged = book;
    if (kind == 0) {
      damaged.resize(book.size() * static_cast<std::size_t>(step) / kCases);
    } else {
      const std::size_t at = (book.size() - 1) * static_cast<std::size_t>(step) / (kCases - 1);
      damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
    }
    Reader r;
    r.guarded([&] { r.start(damaged); });
    QVERIFY(r.window);
    ClickEverything(r);
    for (const QString& error : r.dialogs.errors) QVERIFY2(!error.trimmed().isEmpty(), "an error says what went wrong");
    r.window.reset();
  }

  // A link planted at the attachment's place in the attachment folder is replaced, not written
  // through: the file it points to keeps its bytes.
  void plantedLinkIsNotWrittenThrough() {
    Reader r;
    const QString victim = r.writeFile("victim.txt", "victim");
    const QString planted = AttachmentFolder() + "/hostile-planted.txt";
    QFile::remove(planted);
    std::filesystem::create_symlink(victim.toStdString(), planted.toStdString());
    auto& w = r.start(PlantedAttachmentBook());
    w.FollowLink("@04$hostile-planted.txt");
    QCOMPARE(r.shell.opened, QStringList{planted});
    QVERIFY(!QFileInfo(planted).isSymLink());
    QFile out(planted);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("from the book"));
    QFile in(victim);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("victim"));
    QFile::remove(planted);
  }

  // Every password box is masked, none is filled in beforehand, and no text the reader shows
  // carries a password.
  void passwordsAreNeverShown() {
    auto source = SampleBookSource();
    source["book.ini"] = "[Book]\nTitle=Sample\nPassword=bookpw-7731\n";
    Reader r;
    r.dialogs.inputAnswers = {QString("bookpw-7731"), QString("wrong-4410")};
    auto& w = r.start(BuildBookBytes(source));
    QVERIFY(w.book().isOpen());
    r.guarded([&] {
      w.book().ListTree()->setCurrentIndex(w.book().tocModel()->indexOfNode(2));  // the locked note, wrong answer
      w.ListTreeClick();
    });
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(2));
    QStringList shown = r.dialogs.messages + r.dialogs.errors + r.dialogs.failures;
    for (const auto& input : r.dialogs.inputs) {
      QVERIFY(input.masked);
      QVERIFY(input.initial.isEmpty());
      shown << input.caption << input.prompt;
    }
    shown << w.windowTitle() << w.notes().TxtEdit()->toPlainText();
    QStringList secrets = {"bookpw-7731", "secret", "wrong-4410"};
    if (!w.book().CKuFN().Password.empty()) secrets << QString::fromStdString(w.book().CKuFN().Password);  // the archive password
    for (const QString& text : shown)
      for (const QString& secret : secrets) QVERIFY2(!text.contains(secret), qPrintable(text));
  }
};

BRENQUIL_GUI_TEST_MAIN(HostileBookTest)
#include "hostile_book_test.moc"
