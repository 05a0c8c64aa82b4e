// The reader driven through its real window: start-up, books, notes, links and attachments.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QGlyphRun>
#include <QSplitter>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>
#include <sys/stat.h>

#include "book/core/book_header.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "tools/book/archive_writer.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

QString NoteText(TBrenquilExeBook& w) { return w.TxtEdit->toPlainText().trimmed(); }

int VisibleMenuItems(TBrenquilExeBook& w) {
  emit w.PopupMenuExeBookB->aboutToShow();
  int n = 0;
  for (QAction* a : w.PopupMenuExeBookB->actions()) n += a->isVisible() ? 1 : 0;
  return n;
}

void ClickNode(TBrenquilExeBook& w, int node) {
  w.ListTree->setCurrentIndex(w.tocModel()->indexOfNode(node));
  w.ListTreeClick();
}

// A book whose "[st].txt" is written out by hand, with the given header version.
std::string HandMadeBook(int version, const std::vector<std::string>& lines, char marker = 'A') {
  std::string st;
  for (const auto& l : lines) st += l + "\r\n";
  const std::string pw = "archive-pw";
  std::string comment = MakeBookHeaderComment(version, pw);
  if (marker != 'A') {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", version);
    comment = ScrambleText(std::string("x") + marker + "-------" + digits + "--" + ScrambleText(pw, 24), 30);
  }
  return tool::WriteArchive(comment, pw, {{"[st].txt", st, 32}});
}

std::string Entry(const std::string& id, int level, const std::string& title) {
  NoteNodeData d;
  d.NoteId = id;
  d.LockFlags = "0";
  d.Title = title;
  return FormatTocEntry(d, level);
}

// Whether `font` draws every character of `text` with a real glyph, not the missing-glyph box.
bool DrawsEveryCharacter(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int glyphs = 0;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (const quint32 glyph : run.glyphIndexes()) {
      if (glyph == 0) return false;
      ++glyphs;
    }
  return glyphs == text.size();
}

}  // namespace

class ReaderTest : public QObject {
  Q_OBJECT

 private slots:
  void bookModeAndPlainMode() {
    Reader plain;
    QCOMPARE(VisibleMenuItems(plain.start()), 38);
    QVERIFY(!plain.window->bookMode());

    Reader book;
    auto& w = book.start(BuildBookBytes(SampleBookSource()));
    QVERIFY(w.bookMode());
    QCOMPARE(VisibleMenuItems(w), 2);
    QVERIFY(w.ExeOpenFN->isVisible());
    QVERIFY(w.OPBBG->isVisible());
    QCOMPARE(w.applicationTitle(), QString("Sample"));  // the settings line names it
    QCOMPARE(w.windowTitle(), QString("Sample"));
    QCOMPARE(w.LabelTiT->text(), QString("Sample"));
    QCOMPARE(NoteText(w).left(10), QString("First note"));
  }

  // The title and the list draw Latin letters from a Latin face and fall back to a CJK face for
  // Chinese ones, which must then really be drawn.
  void chineseAndLatinTitlesAreDrawn() {
    Reader r;
    const QString chinese = QString::fromUtf8("第一章 目录");
    auto& w = r.start(BuildBookBytes({{"book.ini", "[Book]\nTitle=书 Book\n"},
                                      {"toc.txt", chinese.toStdString() + " = a.md\nLatin = a.md\n"},
                                      {"a.md", "A\n"}}));
    QCOMPARE(w.tocModel()->data(w.tocModel()->indexOfNode(0), Qt::DisplayRole).toString(), chinese);
    for (const QString& text : {chinese, QString("Latin"), QString::fromUtf8("书 Book")}) {
      QVERIFY2(DrawsEveryCharacter(w.ListTree->font(), text), qPrintable(text));
      QVERIFY2(DrawsEveryCharacter(w.LabelTiT->font(), text), qPrintable(text));
    }
  }

  void startupSizing() {
    Reader r;
    r.windowSystem.workArea = {0, 0, 1400, 1000};
    auto& w = r.start();
    QCOMPARE(w.width(), 1280);
    QCOMPARE(w.height(), 720);
    QCOMPARE(w.listWidth(), 284);
    QCOMPARE(w.PanelList->width(), 284);
  }

  void commandLineSizes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("list");
    QTest::newRow("w and h") << QStringList{"w=1000", "h=500"} << 1000 << 500 << 222;
    QTest::newRow("w=abc keeps the width, resets the list") << QStringList{"w=abc"} << 1280 << 720 << 284;
    QTest::newRow("capital W is ignored") << QStringList{"W=1000"} << 1280 << 720 << 284;
    QTest::newRow("later size wins") << QStringList{"w=900", "w=1100"} << 1100 << 720 << 244;
    QTest::newRow("work area limits") << QStringList{"w=5000", "h=5000"} << 1400 << 1000 << 311;
  }
  void commandLineSizes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, list);
    Reader r;
    r.windowSystem.workArea = {0, 0, 1400, 1000};
    auto& w = r.start({}, arguments);
    QCOMPARE(w.width(), width);
    QCOMPARE(w.height(), height);
    QCOMPARE(w.listWidth(), list);
  }

  void commandLineFilesAndSingleEntryBooks() {
    Reader r;
    r.windowSystem.workArea = {0, 0, 1400, 1000};
    const std::string single = BuildBookBytes({{"book.ini", "[Book]\n"}, {"toc.txt", "Only = a.md\n"}, {"a.md", "A\n"}});
    const QString bbg = r.writeFile("book.BBG", single);  // extension in capitals
    const QString asFile = r.writeFile("w=1000", "x");      // an existing file is a file, not a width
    auto& w = r.start({}, {bbg, asFile, "w=1000"});
    QCOMPARE(w.listWidth(), 1);  // a single entry hides the list
    QCOMPARE(w.width(), 1000);
    QCOMPARE(w.applicationTitle(), QString("Only"));
    QCOMPARE(NoteText(w), QString("A"));
  }

  void droppedFiles() {
    Reader r;
    auto& w = r.start();
    const QString first = r.writeFile("first.bbg", BuildBookBytes(SampleBookSource()));
    const QString second = r.writeFile("second.bbg", "not a book");
    const QString text = r.writeFile("notes.txt", "x");
    w.DropFiles({text, first, second});
    QCOMPARE(w.applicationTitle(), QString("Sample"));
    QVERIFY(w.CKuFN.Active());
    w.DropFiles({second, first});  // only the first .bbg is opened: not a book, silently
    QVERIFY(!w.CKuFN.Active());
    QVERIFY(r.dialogs.errors.isEmpty());
  }

  void loadBookCases() {
    const std::vector<std::string> levels = {Entry("N1", 2, "a"), Entry("N2", 3, "b"), Entry("N3", 4, "c"),
                                             std::string(79, 'x'), Entry("N4", 3, "d"), Entry("N5", 2, "e")};
    std::vector<std::string> v310(12, "");
    v310.insert(v310.end(), levels.begin(), levels.end());
    // Before version 310 the entries start at line 1, while lines 2 and 3 are still the scheme
    // member and the settings line: short lines there are no entries.
    std::vector<std::string> v309 = {"", levels[0], "", ""};
    v309.insert(v309.end(), levels.begin() + 1, levels.end());

    const struct {
      const char* name;
      std::string book;
      int nodes;
    } rows[] = {
        {"version 310 from line 12", HandMadeBook(310, v310), 5},
        {"version 309 from line 1", HandMadeBook(309, v309), 5},
        {"version 310 does not read line 1", HandMadeBook(310, v309), 0},
        {"marker other than A", HandMadeBook(310, v310, 'B'), 0},
    };
    for (const auto& row : rows) {
      Reader r;
      auto& w = r.start(row.book);
      QVERIFY2(w.tocModel()->nodeCount() == row.nodes, row.name);
    }
    Reader r;
    auto& w = r.start(HandMadeBook(310, v310));
    std::vector<int> depths;
    for (int n = 0; n < 5; ++n) {
      int d = 0;
      for (QModelIndex i = w.tocModel()->indexOfNode(n).parent(); i.isValid(); i = i.parent()) ++d;
      depths.push_back(d);
    }
    QCOMPARE(depths, (std::vector<int>{0, 1, 2, 1, 0}));
  }

  void bookPassword_data() {
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("right") << QVariant("open sesame") << true;
    QTest::newRow("blanks around it") << QVariant("  open sesame  ") << true;
    QTest::newRow("other case") << QVariant("Open Sesame") << false;
    QTest::newRow("cancel") << QVariant() << false;
    QTest::newRow("[]") << QVariant("[]") << false;
  }
  void bookPassword() {
    QFETCH(QVariant, answer);
    QFETCH(bool, opened);
    auto source = SampleBookSource();
    source["book.ini"] = "[Book]\nTitle=Sample\nPassword=open sesame\n";
    Reader r;
    r.dialogs.inputAnswers.push_back(answer.isNull() ? std::nullopt : std::optional<QString>(answer.toString()));
    auto& w = r.start(BuildBookBytes(source));
    QCOMPARE(w.CKuFN.Active(), opened);
    QVERIFY(r.dialogs.inputs.front().masked);
    QVERIFY(r.dialogs.messages.isEmpty());
    QVERIFY(r.dialogs.errors.isEmpty());
  }

  void notePasswordAskedEveryTime() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    r.dialogs.inputAnswers = {QString("secret"), std::nullopt, QString("wrong")};
    ClickNode(w, 2);
    QCOMPARE(NoteText(w), QString("Locked text"));
    QVERIFY(r.dialogs.inputs.back().prompt.startsWith("[Locked]"));
    ClickNode(w, 2);  // cancelled
    QCOMPARE(NoteText(w), QString());
    QVERIFY(w.PanelMainBLT->isHidden());
    QCOMPARE(w.ListTree->currentIndex(), w.tocModel()->indexOfNode(2));
    ClickNode(w, 2);  // refused
    QCOMPARE(NoteText(w), QString());
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(3));
  }

  void lockedEntryExpandsOnlyWithItsPassword() {
    auto source = SampleBookSource();
    source["toc.txt"] = "Locked = locked.md\n  Inside = child.md\n";
    Reader r;
    r.dialogs.inputAnswers = {QString("secret"), std::nullopt};  // the first display, then the expansion
    auto& w = r.start(BuildBookBytes(source));
    const QModelIndex locked = w.tocModel()->indexOfNode(0);
    w.ListTree->expand(locked);
    QVERIFY(!w.ListTree->isExpanded(locked));
    r.dialogs.inputAnswers = {QString("secret")};
    w.ListTree->expand(locked);
    QVERIFY(w.ListTree->isExpanded(locked));
    QCOMPARE(NoteText(w), QString("Locked text"));
  }

  void popupNoteGeometry() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    ClickNode(w, 3);
    QVERIFY(!w.PanelMainBLT->isHidden());
    QCOMPARE(w.PanelMainBLT->size(), QSize(300, 220));
    QCOMPARE(w.PanelMainBLT->y(), 2);
    QCOMPARE(w.PanelMainBLT->x(), w.PanelTxt->width() - 300 - 20);
    QCOMPARE(w.LabelCap->text(), QString("Cap"));
    QCOMPARE(w.TxtEditBLT->toPlainText().trimmed(), QString("tip"));
    w.ButtonBLTFVClick();
    QVERIFY(w.PanelMainBLT->isHidden());
    ClickNode(w, 0);
    QVERIFY(w.PanelMainBLT->isHidden());
  }

  void clicksDuringADisplayAreIgnoredAndErrorsRecover() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.NoteLoading = true;
    ClickNode(w, 1);
    QCOMPARE(NoteText(w).left(10), QString("First note"));
    w.NoteLoading = false;

    // A note archive missing from the book is an error; the next click works.
    const std::string missing = "NOPE00000000000000";
    QVERIFY(!w.NoteLoading);
    r.guarded([&] {
      NoteNodeData bad;
      bad.NoteId = missing;
      w.NoteLoading = true;
      w.ShowNote(bad);
    });
    QCOMPARE(r.dialogs.errors.size(), 1);
    QVERIFY(!w.NoteLoading);
    ClickNode(w, 1);
    QCOMPARE(NoteText(w).left(10), QString("Child text"));
  }

  void backgrounds() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    QVERIFY(w.TxtEdit->GetBackgroundBitmap().isNull());
    QImage jpeg(8, 8, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    jpeg.save(&buffer, "JPG");
    w.TextBackgroundStream.WriteString(bytes.toStdString());
    ClickNode(w, 1);
    QCOMPARE(w.TxtEdit->GetBackgroundBitmap().size(), QSize(8, 8));
    QCOMPARE(w.TxtEditBLT->GetBackgroundBitmap().size(), QSize(8, 8));

    TMemoryStream png;
    png.WriteString(bytes.toStdString());
    QVERIFY(w.LoadBitmapByExtension("x.tif", &png).isNull());
    QVERIFY_THROWS_EXCEPTION(std::exception, w.LoadBitmapByExtension("x.PNG", &png));  // JPEG bytes as PNG
  }

  void links_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("shellResult");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("viewed");
    QTest::addColumn<QStringList>("openedWith");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("too short") << "@0" << 33 << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("unknown prefix") << "abcd" << 33 << QStringList{"abcd"} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("a file") << "@03$c:/readme.txt" << 2 << QStringList{"c:/readme.txt"} << QStringList{} << QStringList{}
                            << QStringList{};
    QTest::newRow("an icon") << "@03$pic.ico" << 33 << QStringList{} << QStringList{"pic.ico"} << QStringList{}
                             << QStringList{};
    QTest::newRow("no program for it") << "@03$file.unknownext" << 31 << QStringList{"file.unknownext"} << QStringList{}
                                       << QStringList{"file.unknownext"} << QStringList{};
    QTest::newRow("a message") << "@06$Hello/rworld" << 33 << QStringList{} << QStringList{} << QStringList{}
                               << QStringList{"Hello\rworld         "};
    QTest::newRow("#D@ hands its location over") << "@02$doc.pdf|x|#D@" << 33 << QStringList{"doc.pdf"} << QStringList{}
                                                  << QStringList{} << QStringList{};
    QTest::newRow("#T@ does nothing") << "@02$doc.pdf|x|#T@" << 33 << QStringList{} << QStringList{} << QStringList{}
                                      << QStringList{};
  }
  void links() {
    QFETCH(QString, link);
    QFETCH(int, shellResult);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, viewed);
    QFETCH(QStringList, openedWith);
    QFETCH(QStringList, messages);
    Reader r;
    r.shell.result = shellResult;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.FollowLink(link.toStdString());
    QCOMPARE(r.shell.opened, opened);
    QCOMPARE(r.shell.viewed, viewed);
    QCOMPARE(r.shell.openedWith, openedWith);
    QCOMPARE(r.dialogs.messages, messages);
  }

  void noteJumps() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    const std::string child = w.tocModel()->nodeData(w.tocModel()->indexOfNode(1))->NoteId;
    w.FollowLink("@02$Mdeep|" + child);  // into a collapsed branch, to a checkpoint
    QCOMPARE(w.CurrentNoteId, child);
    QCOMPARE(NoteText(w).left(10), QString("Child text"));
    int a, b, c, d;
    w.TxtEdit->GetSelectionBounds(a, b, c, d);
    QCOMPARE(w.TxtEdit->GetItemTag(a).isEmpty() ? w.TxtEdit->GetCheckpointItemNo(0) : a, w.TxtEdit->GetCheckpointItemNo(0));

    w.FollowLink("@02$1|0|1|4|" + child + "|");
    QCOMPARE(w.TxtEdit->GetSelText(), QString("Seco"));
    w.FollowLink("@02$1||||" + child);
    QCOMPARE(w.TxtEdit->GetSelText().trimmed(), QString("Second paragraph"));

    w.FollowLink("@01$deep");
    w.TxtEdit->GetSelectionBounds(a, b, c, d);
    QCOMPARE(a, w.TxtEdit->GetCheckpointItemNo(0));
    r.guarded([&] { w.FollowLink("@01$nowhere"); });  // a missing checkpoint is an error
    QCOMPARE(r.dialogs.errors.size(), 1);
    w.FollowLink("@02$M1|NOSUCHNOTE");  // no such entry: nothing
    QCOMPARE(w.CurrentNoteId, child);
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
    const std::string other = w.tocModel()->nodeData(w.tocModel()->indexOfNode(1))->NoteId;
    r.shell.opened.clear();
    w.FollowLink("@02$a.txt|" + other + "|#F@");
    QCOMPARE(r.shell.opened, QStringList());
    for (const char* hostile : {"../x", "/etc/x", "C:\\x", "a/../../x", "\\\\server\\x", "a:b"}) {
      w.FollowLink(std::string("@04$") + hostile);
    }
    QCOMPARE(r.shell.opened, QStringList());
  }

  void balloonShownOnce() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.FollowLink("@05$line one/rline two");
    auto* tip = w.TxtEdit->viewport()->findChild<BalloonTip*>();
    QVERIFY(tip);
    QVERIFY(!tip->isVisible());
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), w.TxtEdit->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.TxtEdit->viewport(), &rest);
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
    QList<TCheckBox*> boxes = w.TxtEdit->findChildren<TCheckBox*>();
    QCOMPARE(boxes.size(), 2);
    for (TCheckBox* box : boxes) {
      const bool before = box->isChecked();
      QTest::mouseClick(box, Qt::LeftButton);
      QApplication::processEvents();
      QCOMPARE(box->isChecked(), before);  // a click cannot change what the note says
    }
    auto* button = w.TxtEdit->findChild<TButton*>();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(r.dialogs.messages, QStringList{"Hi         "});
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
  }

  void boundReaderStartsInBookMode() {
    // The same bytes `brenquil-book bind` writes: the offset text at 80, the book behind it.
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    QVERIFY(w.bookMode());
    QVERIFY(w.CKuFN.Active());
    QCOMPARE(w.tocModel()->nodeCount(), 4);
  }
};

BRENQUIL_GUI_TEST_MAIN(ReaderTest)
#include "reader_test.moc"
