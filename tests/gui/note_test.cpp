// Notes through the real window: passwords, the pop-up note, backgrounds, links, jumps,
// attachments, balloons and embedded controls.
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>
#include <sys/stat.h>

#include "book/keyboard_opening.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "brenquil/settings.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "tools/book/archive_writer.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

// Where the view shows an item, in viewport coordinates; (-1, -1) when it shows it nowhere.
QPoint PointOnItem(const RichViewEdit& view, int item) {
  for (int y = 0; y < view.viewport()->height(); y += 2)
    for (int x = 0; x < view.viewport()->width(); x += 2)
      if (view.GetItemAt({x, y}) == item) return {x, y};
  return {-1, -1};
}

}  // namespace

class NoteTest : public QObject {
  Q_OBJECT

 private slots:
  void notePasswordAskedEveryTime() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    r.dialogs.inputAnswers = {QString("secret"), std::nullopt, QString("wrong")};
    ClickNode(w, 2);
    QCOMPARE(NoteText(w), QString("Locked text"));
    QVERIFY(r.dialogs.inputs.back().prompt.startsWith("[Locked]"));
    ClickNode(w, 2);  // cancelled: not a word
    QCOMPARE(NoteText(w), QString());
    QVERIFY(w.notes().PanelMainBLT()->isHidden());
    QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(2));
    QVERIFY(!w.noticeLine()->isVisible());
    ClickNode(w, 2);  // refused, and the notice line says so
    QCOMPARE(NoteText(w), QString());
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(3));
    QVERIFY(w.noticeLine()->isVisible());
  }

  // The box's answer is what was typed or nothing at all: "[]" is a password like any other.
  void notePasswordOfBrackets() {
    auto source = SampleBookSource();
    source["locked.md"] = "---\npassword: []\n---\nLocked text\n";
    Reader r;
    auto& w = r.start(BuildBookBytes(source));
    r.dialogs.inputAnswers = {QString("[]")};
    ClickNode(w, 2);
    QCOMPARE(NoteText(w), QString("Locked text"));
  }

  // The arrow keys show the note they stop on after a pause, asking a locked note's password
  // as a click does; keys pressed in quick succession open only the last entry; Enter at once.
  void keyboardOpensNotes() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    QTreeView* tree = w.book().ListTree();
    tree->setFocus();
    r.dialogs.inputAnswers = {QString("secret")};
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex(), w.book().tocModel()->indexOfNode(2));
    QVERIFY(NoteText(w).startsWith("First note"));  // not yet: the keys may go on
    QTRY_COMPARE(NoteText(w), QString("Locked text"));
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));

    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Up);  // passes the locked entry without stopping
    QTRY_VERIFY(NoteText(w).startsWith("First note"));
    QTest::qWait(2 * KeyboardNoteOpener::kPauseMs);
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));

    r.dialogs.inputAnswers = {QString("secret")};
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(NoteText(w), QString("Locked text"));
    QTest::qWait(2 * KeyboardNoteOpener::kPauseMs);
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(2));  // Enter showed it; the pause asks nothing more
  }

  void popupNoteGeometry() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    ClickNode(w, 3);
    QVERIFY(!w.notes().PanelMainBLT()->isHidden());
    QCOMPARE(w.notes().PanelMainBLT()->size(), QSize(300, 220));
    QCOMPARE(w.notes().PanelMainBLT()->y(), 2);
    QCOMPARE(w.notes().PanelMainBLT()->x(), w.findChild<QWidget*>("PanelTxt")->width() - 300 - 20);
    QCOMPARE(w.notes().LabelCap()->text(), QString("Cap"));
    QCOMPARE(w.notes().TxtEditBLT()->toPlainText().trimmed(), QString("tip"));
    w.ButtonBLTFVClick();
    QVERIFY(w.notes().PanelMainBLT()->isHidden());
    ClickNode(w, 0);
    QVERIFY(w.notes().PanelMainBLT()->isHidden());
  }

  // The pop-up note moves by its caption, within the text area, and resizes by its border,
  // keeping its close button at the right.
  void popupNoteMovesAndResizes() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    ClickNode(w, 3);
    QWidget* panel = w.notes().PanelMainBLT();
    const QPoint start = panel->pos();

    Send(w.notes().LabelCap(), QEvent::MouseButtonPress, {50, 10});
    Send(w.notes().LabelCap(), QEvent::MouseMove, {50 - 40, 10 + 30});
    QCOMPARE(panel->pos(), start + QPoint(-40, 30));
    Send(w.notes().LabelCap(), QEvent::MouseMove, {50 + 5000, 10 - 5000});  // never out of the text area
    QCOMPARE(panel->pos(), QPoint(w.findChild<QWidget*>("PanelTxt")->width() - panel->width(), 0));
    Send(w.notes().LabelCap(), QEvent::MouseButtonRelease, {50 + 5000, 10 - 5000});

    const QPoint moved = panel->pos();
    const QPoint corner(panel->width() - 2, panel->height() - 2);
    Send(panel, QEvent::MouseButtonPress, corner);
    Send(panel, QEvent::MouseMove, corner + QPoint(-60, 25));
    Send(panel, QEvent::MouseButtonRelease, corner + QPoint(-60, 25));
    QCOMPARE(panel->pos(), moved);
    QCOMPARE(panel->size(), QSize(300 - 60, 220 + 25));
    QCOMPARE(w.notes().ButtonBLTFV()->x(), panel->width() - w.notes().ButtonBLTFV()->width() - 7);
  }

  // The message queue runs while a note asks for its password: a click on another entry then is
  // ignored, and the note asked for is the one shown. An error ends a display as well.
  void clicksDuringADisplayAreIgnoredAndErrorsRecover() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    bool loadingWhileAsked = false;
    r.dialogs.whileAsking = [&] {
      loadingWhileAsked = w.notes().NoteLoading();
      ClickNode(w, 3);
    };
    r.dialogs.inputAnswers = {QString("secret")};
    ClickNode(w, 2);
    r.dialogs.whileAsking = nullptr;
    QVERIFY(loadingWhileAsked);
    QCOMPARE(NoteText(w), QString("Locked text"));
    QCOMPARE(w.notes().CurrentNoteId(), NoteIdOf(w, 2));
    QVERIFY(!w.notes().NoteLoading());

    // A note archive missing from the book is an error; the next click works.
    r.guarded([&] {
      NoteNodeData bad;
      bad.NoteId = "NOPE00000000000000";
      w.ShowNote(bad);
    });
    QCOMPARE(r.dialogs.errors.size(), 1);
    QVERIFY(!w.notes().NoteLoading());
    ClickNode(w, 1);
    QCOMPARE(NoteText(w).left(10), QString("Child text"));
  }

  void backgrounds() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    QVERIFY(w.notes().TxtEdit()->GetBackgroundBitmap().isNull());
    QImage jpeg(8, 8, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    const QByteArray bytes = Encoded(jpeg, "JPG");
    TMemoryStream png;
    png.WriteString(bytes.toStdString());
    QVERIFY(w.LoadBitmapByExtension("x.tif", &png).isNull());
    QVERIFY_THROWS_EXCEPTION(std::exception, w.LoadBitmapByExtension("x.PNG", &png));  // JPEG bytes as PNG
  }

  // The scheme's text background is whatever picture the scheme holds: a note without a
  // background of its own shows it in both views.
  void schemeTextBackground_data() {
    QTest::addColumn<QByteArray>("bytes");
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QTest::newRow("JPEG") << Encoded(picture, "JPG");
    QTest::newRow("PNG") << Encoded(picture, "PNG");
    QTest::newRow("BMP") << Encoded(picture, "BMP");
    // A one-pixel GIF89a: Qt reads GIF but cannot write it.
    QTest::newRow("GIF") << QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c0000000001"
                                                "0001000002024401003b");
  }

  void schemeTextBackground() {
    QFETCH(QByteArray, bytes);
    const QSize size = QImage::fromData(bytes).size();
    QVERIFY(!size.isEmpty());
    Reader r;
    r.writeFile("Face001.Fce", tool::WriteArchive("Look", settings::kSchemePassword,
                                                  {{"ExeTxtBJ", bytes.toStdString(), 32},
                                                   {"[st].txt", "[WindowTu]\r\nExeTxtBJ=1\r\n", 2}}));
    auto& w = r.start();  // plain mode: the default scheme first
    w.OpenLibraryFile(r.writeFile("book.bbg", BuildBookBytes(SampleBookSource())));
    QCOMPARE(NoteText(w).left(10), QString("First note"));
    QCOMPARE(w.notes().TxtEdit()->GetBackgroundBitmap().size(), size);
    QCOMPARE(w.notes().TxtEditBLT()->GetBackgroundBitmap().size(), size);
    QVERIFY(r.dialogs.errors.isEmpty());
  }

  void links_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("shellResult");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("viewed");
    QTest::addColumn<QStringList>("openedWith");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("errors");
    const QStringList none;
    QTest::newRow("too short") << "@0" << 33 << none << none << none << none << 0;
    QTest::newRow("unknown prefix") << "abcd" << 33 << QStringList{"abcd"} << none << none << none << 0;
    QTest::newRow("a file") << "@03$c:/readme.txt" << 33 << QStringList{"c:/readme.txt"} << none << none << none << 0;
    QTest::newRow("nothing there says so") << "@03$c:/missing.txt" << 2 << QStringList{"c:/missing.txt"} << none
                                           << none << none << 1;
    QTest::newRow("an icon") << "@03$pic.ico" << 33 << none << QStringList{"pic.ico"} << none << none << 0;
    QTest::newRow("no program for it") << "@03$file.unknownext" << 31 << QStringList{"file.unknownext"} << none
                                       << QStringList{"file.unknownext"} << none << 0;
    QTest::newRow("a message") << "@06$Hello/rworld" << 33 << none << none << none
                               << QStringList{"Hello\rworld         "} << 0;
    QTest::newRow("#D@ hands its location over") << "@02$doc.pdf|x|#D@" << 33 << QStringList{"doc.pdf"} << none
                                                  << none << none << 0;
    QTest::newRow("#D@ to nothing says so") << "@02$doc.pdf|x|#D@" << 2 << QStringList{"doc.pdf"} << none << none
                                            << none << 1;
    QTest::newRow("#T@ does nothing") << "@02$doc.pdf|x|#T@" << 33 << none << none << none << none << 0;
  }

  void links() {
    QFETCH(QString, link);
    QFETCH(int, shellResult);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, viewed);
    QFETCH(QStringList, openedWith);
    QFETCH(QStringList, messages);
    QFETCH(int, errors);
    Reader r;
    r.shell.result = shellResult;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.FollowLink(link.toStdString());
    QCOMPARE(r.shell.opened, opened);
    QCOMPARE(r.shell.viewed, viewed);
    QCOMPARE(r.shell.openedWith, openedWith);
    QCOMPARE(r.dialogs.messages, messages);
    QCOMPARE(r.dialogs.errors.size(), errors);
    if (errors) QVERIFY(r.dialogs.errors.front().contains(opened.front()));  // names what was not found
  }

  // A left click on a plain picture follows its tag; other buttons and other items do nothing.
  void clicksOnPictures_data() {
    QTest::addColumn<bool>("onPicture");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("left on the picture") << true << int(Qt::LeftButton) << QStringList{"Hello         "};
    QTest::newRow("right on the picture") << true << int(Qt::RightButton) << QStringList{};
    QTest::newRow("left on text") << false << int(Qt::LeftButton) << QStringList{};
  }

  void clicksOnPictures() {
    QFETCH(bool, onPicture);
    QFETCH(int, button);
    QFETCH(QStringList, messages);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto source = SampleBookSource();
    source["first.md"] = "Words before the picture\n\n![blue](blue.png \"message:Hello\")\n";
    source["blue.png"] = Encoded(picture, "PNG").toStdString();
    Reader r;
    auto& w = r.start(BuildBookBytes(source));
    int target = -1;
    for (int item = 0; item < w.notes().TxtEdit()->ItemCount() && target < 0; ++item)
      if ((w.notes().TxtEdit()->GetItemStyle(item) == kStylePicture) == onPicture) target = item;
    const QPoint at = PointOnItem(*w.notes().TxtEdit(), target);
    QVERIFY(at.x() >= 0);
    QTest::mouseClick(w.notes().TxtEdit()->viewport(), Qt::MouseButton(button), {}, at);
    QCOMPARE(r.dialogs.messages, messages);
  }

  void noteJumps() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    const std::string child = w.book().tocModel()->nodeData(w.book().tocModel()->indexOfNode(1))->NoteId;
    w.FollowLink("@02$Mdeep|" + child);  // into a collapsed branch, to a checkpoint
    QCOMPARE(w.notes().CurrentNoteId(), child);
    QCOMPARE(NoteText(w).left(10), QString("Child text"));
    int a, b, c, d;
    w.notes().TxtEdit()->GetSelectionBounds(a, b, c, d);
    QCOMPARE(w.notes().TxtEdit()->GetCheckpointTag(0), QString("deep"));
    QCOMPARE(a, w.notes().TxtEdit()->GetCheckpointItemNo(0));  // the caret at the checkpoint's item
    QCOMPARE(w.notes().TxtEdit()->GetSelText().trimmed(), QString("Deep place"));  // and its line selected

    w.FollowLink("@02$1|0|1|4|" + child + "|");
    QCOMPARE(w.notes().TxtEdit()->GetSelText(), QString("Seco"));
    w.FollowLink("@02$1||||" + child);
    QCOMPARE(w.notes().TxtEdit()->GetSelText().trimmed(), QString("Second paragraph"));

    w.FollowLink("@01$deep");
    w.notes().TxtEdit()->GetSelectionBounds(a, b, c, d);
    QCOMPARE(a, w.notes().TxtEdit()->GetCheckpointItemNo(0));
    r.guarded([&] { w.FollowLink("@01$nowhere"); });  // a missing checkpoint is an error
    QCOMPARE(r.dialogs.errors.size(), 1);
    w.FollowLink("@02$M1|NOSUCHNOTE");  // no such entry: nothing
    QCOMPARE(w.notes().CurrentNoteId(), child);
  }

  void attachmentsAreExtractedIntoAPrivateFolder() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.FollowLink("@04$a.txt");
    QCOMPARE(r.shell.opened.size(), 1);
    const QString path = r.shell.opened.first();
    QCOMPARE(QFileInfo(path).fileName(), QString("a.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("attachment text"));
    struct stat st {};
    QCOMPARE(stat(QFileInfo(path).absolutePath().toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);

    // Another note's attachment opens nothing that exists; hostile names never leave the folder.
    const std::string other = w.book().tocModel()->nodeData(w.book().tocModel()->indexOfNode(1))->NoteId;
    r.shell.opened.clear();
    w.FollowLink("@02$a.txt|" + other + "|#F@");
    QCOMPARE(r.shell.opened, QStringList());
    for (const char* hostile : {"../x", "/etc/x", "C:\\x", "a/../../x", "\\\\server\\x", "a:b"}) {
      w.FollowLink(std::string("@04$") + hostile);
    }
    QCOMPARE(r.shell.opened, QStringList());
    QCOMPARE(r.dialogs.errors, QStringList());  // and says nothing
  }

  // An earlier copy of an attachment is replaced, and the ".SKL" file beside it goes with it;
  // a copy that cannot be removed is opened as it is, and its ".SKL" file stays.
  void attachmentCopyAndItsCompanion_data() {
    QTest::addColumn<bool>("removable");
    QTest::newRow("an earlier copy") << true;
    QTest::newRow("a copy that cannot be removed") << false;
  }

  void attachmentCopyAndItsCompanion() {
    QFETCH(bool, removable);
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    const QDir folder(w.notes().attachmentFolder());
    const QString copy = folder.filePath("a.txt"), companion = folder.filePath("a.SKL");
    const QString other = folder.filePath("a.md");
    QDir(copy).removeRecursively();
    QFile::remove(copy);
    if (removable) {
      QFile f(copy);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("old copy");
    } else {
      QVERIFY(folder.mkpath("a.txt/inside"));  // a folder full of things is never removed
    }
    for (const QString& path : {companion, other}) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }

    w.FollowLink("@04$a.txt");

    QCOMPARE(r.shell.opened, QStringList{copy});
    QCOMPARE(QFileInfo::exists(companion), !removable);
    QVERIFY(QFileInfo::exists(other));  // only the companion of that name goes
    if (removable) {
      QFile f(copy);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), QByteArray("attachment text"));
    }
    QDir(copy).removeRecursively();
    for (const QString& path : {copy, companion, other}) QFile::remove(path);
  }

  void balloonShownOnce() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.FollowLink("@05$line one/rline two");
    auto* tip = w.notes().TxtEdit()->viewport()->findChild<BalloonTip*>();
    QVERIFY(tip);
    QVERIFY(!tip->isVisible());
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), w.notes().TxtEdit()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.notes().TxtEdit()->viewport(), &rest);
    QVERIFY(tip->isVisible());
    QVERIFY(tip->text().contains(QString::fromUtf8("[注释]:")));
    QPointer<BalloonTip> guard(tip);
    tip->hide();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());  // discarded after it was shown once
  }

  void embeddedControls() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    QList<TCheckBox*> boxes = w.notes().TxtEdit()->findChildren<TCheckBox*>();
    QCOMPARE(boxes.size(), 2);
    for (TCheckBox* box : boxes) {
      const bool before = box->isChecked();
      QTest::mouseClick(box, Qt::LeftButton);
      QApplication::processEvents();
      QCOMPARE(box->isChecked(), before);  // a click cannot change what the note says
    }
    auto* button = w.notes().TxtEdit()->findChild<TButton*>();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(r.dialogs.messages, QStringList{"Hi         "});
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
  }

  // The tree, the title and a note's text set each script in the same face: a face a note names
  // and this machine lacks falls back to the window's faces, Chinese letters included.
  void treeTitleAndNoteAgreeOnFaces() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    ClickNode(w, 0);
    const auto faceOf = [](const QFont& font, const QString& letter) {
      QTextLayout layout(letter, font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      const QList<QGlyphRun> runs = layout.glyphRuns();
      return runs.isEmpty() ? QString() : runs[0].rawFont().familyName();
    };
    const auto* title = w.findChild<QLabel*>("LabelTiT");
    QVERIFY(title);
    QTextCursor at(w.notes().TxtEdit()->document());
    at.setPosition(1);
    const QFont note = at.charFormat().font();
    const QString noteFamily = note.families().value(0);
    QVERIFY(!noteFamily.isEmpty());
    const bool noteFaceHere = QFontDatabase::hasFamily(noteFamily);  // then its Latin letters are its own
    for (const QString& letter : {QString("A"), QString::fromUtf8("\xE4\xB8\xAD")}) {  // 中
      const QString tree = faceOf(w.book().ListTree()->font(), letter);
      QVERIFY(!tree.isEmpty());
      QCOMPARE(faceOf(title->font(), letter), tree);
      if (letter != "A" || !noteFaceHere) QCOMPARE(faceOf(note, letter), tree);
    }
  }
};

BRENQUIL_GUI_TEST_MAIN(NoteTest)
#include "note_test.moc"
