// The reader driven through its real window: start-up, books, notes, links and attachments.
#include <QBuffer>
#include <QDir>
#include <QMenu>
#include <QFileInfo>
#include <QSignalSpy>
#include <QGlyphRun>
#include <QSplitter>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>
#include <sys/stat.h>

#include "book/core/book_binding.h"
#include "book/core/book_header.h"
#include "book/core/code_page.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "brenquil/settings.h"
#include "tools/book/archive_writer.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

QString NoteText(TBrenquilExeBook& w) { return w.notes().TxtEdit()->toPlainText().trimmed(); }

int VisibleMenuItems(TBrenquilExeBook& w) {
  emit w.skin().PopupMenuExeBookB()->aboutToShow();
  int n = 0;
  for (QAction* a : w.skin().PopupMenuExeBookB()->actions()) n += a->isVisible() ? 1 : 0;
  return n;
}

void ClickNode(TBrenquilExeBook& w, int node) {
  w.book().ListTree()->setCurrentIndex(w.book().tocModel()->indexOfNode(node));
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

// The sample book with its archive password in the book's code page and a header that names
// none, so the archive layer asks for it. "[st].txt" stays unencrypted and names a scheme
// member, the first encrypted member read, whose name is Chinese.
std::string BookAskingItsArchivePassword(const std::string& ansiPassword, const std::string& ansiSchemeMember) {
  const std::string built = BuildBookBytes(SampleBookSource());
  TMemoryStream in(built);
  TArchiver old;
  old.OpenArchive(in, false);
  old.Password = ParseBookHeader(old.GetFileComment()).archivePassword;
  TMemoryStream out;
  TArchiver book;
  book.Options.OEMFileNames = true;
  book.OpenArchive(out, true);
  book.SetFileComment(MakeBookHeaderComment(310, ""));
  book.BeginUpdate();
  for (int i = 0; i < old.Count(); ++i) {
    const std::string name = old.Item(i).Name;
    std::string bytes;
    old.ExtractToString(name, bytes);
    book.Password = ansiPassword;
    if (name == "[st].txt") {
      const std::size_t line2 = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
      bytes.insert(line2, ansiSchemeMember);
      book.Password.clear();
    }
    book.AddFromString(name, bytes, 32);
  }
  book.Password = ansiPassword;
  book.AddFromString(ansiSchemeMember, "no scheme inside", 32);
  book.EndUpdate();
  book.CloseArchive();
  old.CloseArchive();
  return out.DataString();
}

QByteArray Encoded(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}

// Where the view shows an item, in viewport coordinates; (-1, -1) when it shows it nowhere.
QPoint PointOnItem(const RichViewEdit& view, int item) {
  for (int y = 0; y < view.viewport()->height(); y += 2)
    for (int x = 0; x < view.viewport()->width(); x += 2)
      if (view.GetItemAt({x, y}) == item) return {x, y};
  return {-1, -1};
}

QMouseEvent MouseAt(QEvent::Type type, QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  return QMouseEvent(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, held, Qt::NoModifier);
}

void Send(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent event = MouseAt(type, widget, local, button);
  QApplication::sendEvent(widget, &event);
}

std::string NoteIdOf(TBrenquilExeBook& w, int node) {
  return w.book().tocModel()->nodeData(w.book().tocModel()->indexOfNode(node))->NoteId;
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
    QVERIFY(MenuItem(w, "ExeOpenFN")->isVisible());
    QVERIFY(MenuItem(w, "OPBBG")->isVisible());
    QCOMPARE(w.applicationTitle(), QString("Sample"));  // the settings line names it
    QCOMPARE(w.windowTitle(), QString("Sample"));
    QCOMPARE(Part<TLabel>(w, "LabelTiT")->text(), QString("Sample"));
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
    QCOMPARE(w.book().tocModel()->data(w.book().tocModel()->indexOfNode(0), Qt::DisplayRole).toString(), chinese);
    for (const QString& text : {chinese, QString("Latin"), QString::fromUtf8("书 Book")}) {
      QVERIFY2(DrawsEveryCharacter(w.book().ListTree()->font(), text), qPrintable(text));
      QVERIFY2(DrawsEveryCharacter(Part<TLabel>(w, "LabelTiT")->font(), text), qPrintable(text));
    }
  }

  void startupSizing() {
    Reader r;
    r.windowSystem.workArea = {0, 0, 1400, 1000};
    auto& w = r.start();
    QCOMPARE(w.width(), 1280);
    QCOMPARE(w.height(), 720);
    QCOMPARE(w.listWidth(), 284);
    QCOMPARE(w.findChild<QWidget*>("PanelList")->width(), 284);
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
    QVERIFY(w.book().CKuFN().Active());
    w.DropFiles({second, first});  // only the first .bbg is opened: not a book, silently
    QVERIFY(!w.book().CKuFN().Active());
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

    std::vector<std::string> single(12, "");
    single.push_back(Entry("N1", 2, "only"));
    // A level that is no number stops the table after the entry before it.
    std::vector<std::string> damaged = single;
    damaged.push_back(Entry("N2", 2, "b").replace(18, 2, "x1"));

    const struct {
      const char* name;
      std::string book;
      int nodes;
      bool listHidden;  // a single-entry book leaves the window to its note
      const char* caption;
      bool tableError;
    } rows[] = {
        {"version 310 from line 12", HandMadeBook(310, v310), 5, false, "program", false},
        {"version 309 from line 1", HandMadeBook(309, v309), 5, false, "program", false},
        {"version 310 does not read line 1", HandMadeBook(310, v309), 0, false, "", false},
        {"marker other than A", HandMadeBook(310, v310, 'B'), 0, false, "", false},
        {"one entry hides the list and names the window", HandMadeBook(310, single), 1, true, "only", false},
        {"an error after one entry keeps the list", HandMadeBook(310, damaged), 1, false, "", true},
    };
    for (const auto& row : rows) {
      Reader r;
      auto& w = r.start(row.book);
      QVERIFY2(w.book().tocModel()->nodeCount() == row.nodes, row.name);
      QVERIFY2((w.listWidth() == 1) == row.listHidden, row.name);
      QVERIFY2(w.findChild<QWidget*>("PanelList")->width() > 1 || row.listHidden, row.name);
      QVERIFY2(w.windowTitle() == row.caption && Part<TLabel>(w, "LabelTiT")->text() == row.caption, row.name);
      QVERIFY2(r.dialogs.errors.join("\n").contains("'x1' is not a valid integer value") == row.tableError, row.name);
    }
    Reader r;
    auto& w = r.start(HandMadeBook(310, v310));
    std::vector<int> depths;
    for (int n = 0; n < 5; ++n) {
      int d = 0;
      for (QModelIndex i = w.book().tocModel()->indexOfNode(n).parent(); i.isValid(); i = i.parent()) ++d;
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
    QCOMPARE(w.book().CKuFN().Active(), opened);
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
    QVERIFY(w.notes().PanelMainBLT()->isHidden());
    QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(2));
    ClickNode(w, 2);  // refused
    QCOMPARE(NoteText(w), QString());
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(3));
  }

  // The branch of a locked entry opens only with its password, and stays closed (its children
  // not even laid out) while the password is asked and after a refusal.
  void lockedBranchOpensOnlyWithItsPassword_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("given");
    for (const char* gesture : {"its button", "a double click", "the right key", "the plus key"}) {
      QTest::addRow("%s, right password", gesture) << QString(gesture) << true;
      QTest::addRow("%s, refused", gesture) << QString(gesture) << false;
    }
  }
  void lockedBranchOpensOnlyWithItsPassword() {
    QFETCH(QString, gesture);
    QFETCH(bool, given);
    auto source = SampleBookSource();
    source["toc.txt"] = "First = first.md\nLocked = locked.md\n  Inside = child.md\n";
    Reader r;
    auto& w = r.start(BuildBookBytes(source));
    const QModelIndex locked = w.book().tocModel()->indexOfNode(1);
    const QModelIndex inside = w.book().tocModel()->indexOfNode(2);
    bool openWhileAsked = true, laidOutWhileAsked = true;
    r.dialogs.whileAsking = [&] {
      openWhileAsked = w.book().ListTree()->isExpanded(locked);
      laidOutWhileAsked = !w.book().ListTree()->visualRect(inside).isEmpty();
    };
    r.dialogs.inputAnswers = {given ? std::optional<QString>("secret") : std::nullopt};

    const QRect row = w.book().ListTree()->visualRect(locked);
    if (gesture == "its button") {
      QTest::mouseClick(w.book().ListTree()->viewport(), Qt::LeftButton, {},
                        {row.left() - w.book().ListTree()->indentation() / 2, row.center().y()});
    } else if (gesture == "a double click") {
      Send(w.book().ListTree()->viewport(), QEvent::MouseButtonDblClick, row.center());
    } else {
      w.book().ListTree()->setCurrentIndex(locked);
      QTest::keyClick(w.book().ListTree(), gesture == "the right key" ? Qt::Key_Right : Qt::Key_Plus);
    }

    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));
    QVERIFY(r.dialogs.inputs.front().prompt.startsWith("[Locked]"));
    QVERIFY(!openWhileAsked);
    QVERIFY(!laidOutWhileAsked);
    QCOMPARE(w.book().ListTree()->isExpanded(locked), given);
    QCOMPARE(w.book().ListTree()->visualRect(inside).isEmpty(), !given);
    QCOMPARE(NoteText(w), given ? QString("Locked text") : QString());
  }

  // A locked branch opened without a question (by the program, or a key that opens a whole
  // subtree) closes again at once.
  void lockedBranchOpenedOtherwiseClosesAgain() {
    auto source = SampleBookSource();
    source["toc.txt"] = "First = first.md\n  Locked = locked.md\n    Inside = child.md\n";
    Reader r;
    auto& w = r.start(BuildBookBytes(source));
    const QModelIndex first = w.book().tocModel()->indexOfNode(0);
    const QModelIndex locked = w.book().tocModel()->indexOfNode(1);
    w.book().ListTree()->expand(locked);
    QVERIFY(!w.book().ListTree()->isExpanded(locked));
    w.book().ListTree()->setCurrentIndex(first);
    QTest::keyClick(w.book().ListTree(), Qt::Key_Asterisk);
    QVERIFY(w.book().ListTree()->isExpanded(first));
    QVERIFY(!w.book().ListTree()->isExpanded(locked));
    QVERIFY(r.dialogs.inputs.empty());
  }

  // A link into a branch below locked entries asks each of them once; a refusal leaves the tree,
  // the selection and the note as they were.
  void linksIntoLockedBranches_data() {
    QTest::addColumn<QString>("toc");
    QTest::addColumn<QStringList>("answers");  // "" cancels
    QTest::addColumn<bool>("shown");
    const QString one = "First = first.md\nLocked = locked.md\n  Inside = child.md\n";
    const QString two = "First = first.md\nLocked = locked.md\n  Again = locked.md\n    Inside = child.md\n";
    QTest::newRow("right password") << one << QStringList{"secret"} << true;
    QTest::newRow("refused") << one << QStringList{""} << false;
    QTest::newRow("wrong password") << one << QStringList{"guess"} << false;
    QTest::newRow("two locked, both given") << two << QStringList{"secret", "secret"} << true;
    QTest::newRow("two locked, the inner refused") << two << QStringList{"secret", ""} << false;
  }
  void linksIntoLockedBranches() {
    QFETCH(QString, toc);
    QFETCH(QStringList, answers);
    QFETCH(bool, shown);
    auto source = SampleBookSource();
    source["toc.txt"] = toc.toStdString();
    Reader r;
    auto& w = r.start(BuildBookBytes(source));
    const int insideNode = w.book().tocModel()->nodeCount() - 1;
    const std::string inside = NoteIdOf(w, insideNode);
    for (const QString& a : answers) r.dialogs.inputAnswers.push_back(a.isEmpty() ? std::nullopt : std::optional(a));

    w.FollowLink("@02$Mdeep|" + inside);

    QCOMPARE(r.dialogs.inputs.size(), std::size_t(answers.size()));  // one question per locked entry
    for (int node = 1; node < insideNode; ++node)
      QCOMPARE(w.book().ListTree()->isExpanded(w.book().tocModel()->indexOfNode(node)), shown);
    QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(shown ? insideNode : 0));
    QCOMPARE(w.notes().CurrentNoteId(), shown ? inside : NoteIdOf(w, 0));
    QCOMPARE(NoteText(w).left(10), shown ? QString("Child text") : QString("First note"));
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

  void boundReaderStartsInBookMode() {
    // The reader program as the build leaves it, with a book bound to it as `brenquil-book bind`
    // does: the program's own bytes, the book's offset at 80, the book behind.
    QFile program(BRENQUIL_READER_PROGRAM);
    QVERIFY(program.open(QIODevice::ReadOnly));
    const QByteArray programBytes = program.readAll();
    const std::string book = BuildBookBytes(SampleBookSource());
    const auto bound = BindBookToProgram({reinterpret_cast<const std::uint8_t*>(programBytes.data()),
                                          static_cast<std::size_t>(programBytes.size())},
                                         {reinterpret_cast<const std::uint8_t*>(book.data()), book.size()});
    Reader r;
    StartupInfo startup;
    startup.programPath = r.writeFile("bound-reader", std::string(bound.begin(), bound.end()));
    startup.schemeFolder = QString::fromStdString(r.folder.path());
    r.window = std::make_unique<TBrenquilExeBook>(Services{&r.dialogs, &r.shell, &r.windowSystem}, startup);
    auto& w = *r.window;
    w.show();
    QApplication::processEvents();
    QVERIFY(w.bookMode());
    QVERIFY(w.book().CKuFN().Active());
    QCOMPARE(w.book().tocModel()->nodeCount(), 4);
    QCOMPARE(NoteText(w).left(10), QString("First note"));
  }

  // The archive layer's own password prompt speaks the book's code page: a Chinese member name
  // shows in its caption, and a Chinese password typed into it opens the book.
  void archivePasswordInTheBooksCodePage() {
    const std::string password = *Utf8ToAnsi("密码");
    QCOMPARE(QByteArray::fromStdString(password), QByteArray("\xC3\xDC\xC2\xEB"));  // code page 936
    Reader r;
    r.dialogs.inputAnswers = {QString::fromUtf8("密码")};
    auto& w = r.start(BookAskingItsArchivePassword(password, *Utf8ToAnsi("界面方案.fce")));
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));
    QCOMPARE(r.dialogs.inputs.front().caption, QString::fromUtf8("Password for \"界面方案.fce\""));
    QVERIFY(r.dialogs.inputs.front().masked);
    QCOMPARE(w.book().CKuFN().Password, password);
    QCOMPARE(NoteText(w).left(10), QString("First note"));
    QVERIFY(r.dialogs.errors.isEmpty());
  }
};

BRENQUIL_GUI_TEST_MAIN(ReaderTest)
#include "reader_test.moc"
