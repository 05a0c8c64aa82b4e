// The reader driven through its real window: start-up, the command line, dropped files, books,
// passwords and the tree.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QGlyphRun>
#include <QMenu>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>

#include "book/core/book_binding.h"
#include "book/core/book_header.h"
#include "base/code_page.h"
#include "book/toc_model.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "tools/book/archive_writer.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

int VisibleMenuItems(TBrenquilExeBook& w) {
  emit w.skin().PopupMenuExeBookB()->aboutToShow();
  int n = 0;
  for (QAction* a : w.skin().PopupMenuExeBookB()->actions()) n += a->isVisible() ? 1 : 0;
  return n;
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
    // Then a separator, search, filter and the reading submenu.
    QCOMPARE(VisibleMenuItems(plain.start()), 38 + 4);
    QVERIFY(!plain.window->bookMode());

    Reader book;
    auto& w = book.start(BuildBookBytes(SampleBookSource()));
    QVERIFY(w.bookMode());
    QCOMPARE(VisibleMenuItems(w), 2 + 3);
    QVERIFY(MenuItem(w, "ExeOpenFN")->isVisible());
    QVERIFY(MenuItem(w, "OPBBG")->isVisible());
    QVERIFY(MenuItem(w, "ExeFind")->isVisible());
    QVERIFY(MenuItem(w, "ExeFilterTree")->isVisible());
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
    QVERIFY(w.book().isOpen());
    w.DropFiles({second, first});  // only the first .bbg is opened: not a book, silently
    QVERIFY(!w.book().isOpen());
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

  // A cancelled box and an empty answer leave the book closed without a word; a wrong password
  // says so on the notice line. The box's answer is the typed text or nothing, so "[]" is a
  // password like any other.
  void bookPassword_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("told");
    QTest::newRow("right") << "open sesame" << QVariant("open sesame") << true << false;
    QTest::newRow("blanks around it") << "open sesame" << QVariant("  open sesame  ") << true << false;
    QTest::newRow("other case") << "open sesame" << QVariant("Open Sesame") << false << true;
    QTest::newRow("cancel") << "open sesame" << QVariant() << false << false;
    QTest::newRow("nothing typed") << "open sesame" << QVariant("") << false << false;
    QTest::newRow("[] typed") << "open sesame" << QVariant("[]") << false << true;
    QTest::newRow("[] is the password") << "[]" << QVariant("[]") << true << false;
  }

  void bookPassword() {
    QFETCH(QString, password);
    QFETCH(QVariant, answer);
    QFETCH(bool, opened);
    QFETCH(bool, told);
    auto source = SampleBookSource();
    source["book.ini"] = "[Book]\nTitle=Sample\nPassword=" + password.toStdString() + "\n";
    Reader r;
    r.dialogs.inputAnswers.push_back(answer.isNull() ? std::nullopt : std::optional<QString>(answer.toString()));
    auto& w = r.start(BuildBookBytes(source));
    QCOMPARE(w.book().isOpen(), opened);
    QVERIFY(r.dialogs.inputs.front().masked);
    QVERIFY(r.dialogs.messages.isEmpty());
    QVERIFY(r.dialogs.errors.isEmpty());
    QCOMPARE(w.noticeLine()->isVisible(), told);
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
    QVERIFY(w.book().isOpen());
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

  // Outside a Chinese locale the window speaks English: the Part's captions and prompts and the
  // texts of the reader's own bars and menus.
  void englishOutsideAChineseLocale() {
    struct BackToChinese {
      ~BackToChinese() { UseLanguage(QLocale(QLocale::Chinese)); }
    } backToChinese;
    QVERIFY(!UseLanguage(QLocale(QLocale::Chinese, QLocale::Taiwan)));  // any Chinese reads the source
    QVERIFY(UseLanguage(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    Reader r;
    auto& plain = r.start({}, {"--no-remember"});
    QCOMPARE(MenuItem(plain, "OPBBG")->text(), QString("Open book (BBG)"));
    QCOMPARE(MenuItem(plain, "ExeIco")->text(), QString("Change the icon"));
    QCOMPARE(MenuItem(plain, "ExeTW")->text(), QString("Set the top side's height"));
    QCOMPARE(MenuItem(plain, "ExeSaveFN")->text(), QString("Save this interface scheme"));
    QVERIFY(plain.findChild<QLabel*>("EmptyHint")->text().contains("Open a book"));
    QCOMPARE(plain.findChild<QMenu*>("BookmarksMenu")->title(), QString("Bookmarks"));
    QCOMPARE(plain.findChild<QLineEdit*>("SearchField")->placeholderText(), QString("Search the book"));
    r.window.reset();

    std::map<std::string, std::string> locked = SampleBookSource();
    locked["book.ini"] = "[Book]\nTitle=Locked\nPassword=open sesame\n";
    r.start(BuildBookBytes(locked), {"--no-remember"});  // the password box is cancelled
    QCOMPARE(r.dialogs.inputs.size(), std::size_t{1});
    QVERIFY(r.dialogs.inputs.front().prompt.startsWith("Please enter the password:"));
  }
};

BRENQUIL_GUI_TEST_MAIN(ReaderTest)
#include "reader_test.moc"
