// Reading comforts through the real window: back and forward with the scroll position, the book
// read in order past refused locked entries, paging on into the next note, zoom steps and
// limits, and the table of shortcuts with the window's keys and the README's.
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include "book/toc_model.h"
#include "reading/core/dark_colours.h"
#include "app/empty_hint.h"
#include "reading/note_export.h"
#include "reading/note_history.h"
#include "reading/reading_menu.h"
#include "reading/reading_place.h"
#include "reading/shortcuts.h"
#include "reading/view_look.h"
#include "search/book_search.h"
#include "search/search_bar.h"
#include <QContextMenuEvent>
#include <QLineEdit>
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

std::string LongText(const std::string& word, int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += word + " paragraph " + std::to_string(i) + ".\n\n";
  return text;
}

// Entries: 0 开始, 1 长文 (long, an anchor at its end), 2 小节 below it, 3 加锁 (locked) with
// 4 内页 below it, 5 结尾.
const std::map<std::string, std::string>& Source() {
  static const std::map<std::string, std::string> files = {
      {"book.ini", "[Book]\nTitle=Reading\n"},
      {"toc.txt", "开始 Start = start.md\n"
                  "长文 Long = long.md\n"
                  "  小节 Part = part.md\n"
                  "加锁 Locked = locked.md\n"
                  "  内页 Inside = inside.md\n"
                  "结尾 Last = last.md\n"},
      {"start.md", "Start here. [to the end](long.md#end)\n"},
      {"long.md", LongText("Long", 120) + "<a name=\"end\"></a>The end of the long note.\n"},
      {"part.md", LongText("Part", 60)},
      {"locked.md", "---\npassword: secret\n---\nLocked text\n"},
      {"inside.md", "Inside the locked branch.\n"},
      {"last.md", "The last note. [Read more](https://example.org/more) or [start again](start.md).\n"},
  };
  return files;
}

int CurrentNode(const TBrenquilExeBook& w) {
  return w.book().tocModel()->nodeOf(w.book().ListTree()->currentIndex());
}
int Scroll(const TBrenquilExeBook& w) { return w.notes().TxtEdit()->verticalScrollBar()->value(); }
void Key(TBrenquilExeBook& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&w, static_cast<Qt::Key>(key), modifiers);
}

QAction* ReadingItem(const TBrenquilExeBook& w, const char* name) {
  return w.skin().PopupMenuExeBookB()->findChild<QMenu*>("ReadingMenu")->findChild<QAction*>(name);
}

QStringList StateFiles(const Reader& r) {
  return QDir(QString::fromStdString(r.folder / "state")).entryList(QDir::Files);
}

QStringList BookmarkTitles(TBrenquilExeBook& w) {
  QMenu* menu = w.place().bookmarksMenu();
  emit menu->aboutToShow();
  QStringList titles;
  for (QAction* a : menu->actions())
    if (a->objectName() == "Bookmark") titles << a->text();
  return titles;
}

}  // namespace

class ReadingTest : public QObject {
  Q_OBJECT

 private slots:
  void backAndForwardRestoreNotesAndScroll() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    QCOMPARE(CurrentNode(w), 0);
    w.TxtEditJump(0);  // "to the end": the long note, scrolled to its anchor
    QCOMPARE(CurrentNode(w), 1);
    const int atAnchor = Scroll(w);
    QVERIFY(atAnchor > 0);
    ClickNode(w, 5);
    QCOMPARE(w.history().places().size(), std::size_t(3));

    Key(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 1);
    QCOMPARE(Scroll(w), atAnchor);
    Key(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 0);
    QVERIFY(!w.history().canGoBack());
    Key(w, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 1);
    QCOMPARE(Scroll(w), atAnchor);

    // A refused password is no step: forward still leads where it led.
    r.dialogs.inputAnswers = {std::nullopt};
    ClickNode(w, 3);
    QCOMPARE(w.history().places().size(), std::size_t(3));
    Key(w, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 5);

    // The mouse's back button, anywhere in the window.
    QTest::mouseClick(w.book().ListTree()->viewport(), Qt::BackButton);
    QCOMPARE(CurrentNode(w), 1);

    // Scrolling by hand is remembered when the place is left.
    w.notes().TxtEdit()->verticalScrollBar()->setValue(atAnchor / 2);
    ClickNode(w, 2);
    Key(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 1);
    QCOMPARE(Scroll(w), atAnchor / 2);
  }

  void readingOrderPassesRefusedLockedEntries() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    const struct {
      bool forward;
      int expected;
    } steps[] = {{true, 1}, {true, 2}, {true, 3}, {true, 5}, {false, 2}, {false, 1}, {false, 0}, {false, 0}};
    r.dialogs.inputAnswers = {QString("wrong")};  // asked once, at entry 3; then passed over
    for (const auto& step : steps) {
      Key(w, step.forward ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
      QCOMPARE(CurrentNode(w), step.expected);
    }
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));
  }

  void spacePagesOnIntoTheNextNote() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    ClickNode(w, 1);
    w.notes().TxtEdit()->setFocus();
    int presses = 0;
    while (CurrentNode(w) == 1 && presses < 200) {
      QTest::keyClick(w.notes().TxtEdit(), Qt::Key_Space);
      ++presses;
    }
    QCOMPARE(CurrentNode(w), 2);
    QVERIFY(presses > 2);  // it paged through the long note first
    QCOMPARE(Scroll(w), 0);
    QTest::keyClick(w.notes().TxtEdit(), Qt::Key_Space, Qt::ShiftModifier);  // at the top: back into the long note's end
    QCOMPARE(CurrentNode(w), 1);
    QCOMPARE(Scroll(w), w.notes().TxtEdit()->verticalScrollBar()->maximum());
  }

  void zoomStepsAndLimitsKeepThePlace() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    ClickNode(w, 1);
    RichViewEdit* view = w.notes().TxtEdit();
    const auto pointSize = [view] { return QTextCursor(view->document()->firstBlock()).charFormat().fontPointSize(); };
    const double normal = pointSize();
    const struct {
      int key;
      int times;
      int zoom;
    } rows[] = {{Qt::Key_Plus, 1, 110}, {Qt::Key_Minus, 2, 90}, {Qt::Key_0, 1, 100},
                {Qt::Key_Minus, 12, 50}, {Qt::Key_Plus, 20, 300}, {Qt::Key_0, 1, 100}};
    for (const auto& row : rows) {
      for (int i = 0; i < row.times; ++i) Key(w, row.key, Qt::ControlModifier);
      QCOMPARE(w.look().zoom(), row.zoom);
      QVERIFY(qAbs(pointSize() - normal * row.zoom / 100.0) < 0.01);
    }
    // The paragraph at the top of the view stays there; the next note keeps the zoom.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const int topBlock = view->cursorForPosition(QPoint(0, 0)).block().blockNumber();
    w.look().setZoom(200);
    QVERIFY(qAbs(view->cursorForPosition(QPoint(0, 0)).block().blockNumber() - topBlock) <= 1);
    ClickNode(w, 5);
    QVERIFY(qAbs(pointSize() - normal * 2) < 0.01);
    QCOMPARE(w.notes().TxtEditBLT()->GetViewOptions().zoom, 2.0);
  }

  // The place, zoom, dark mode and bookmarks come back when the book is opened again; a
  // damaged state file, --no-remember and "Forget reading positions" give the start.
  void theBookOpensWhereItWasLeft() {
    Reader r;
    const std::string book = BuildBookBytes(Source());
    {
      auto& w = r.start(book);
      ClickNode(w, 1);
      w.notes().TxtEdit()->verticalScrollBar()->setValue(w.notes().TxtEdit()->verticalScrollBar()->maximum() / 2);
      w.look().setZoom(150);
      Key(w, Qt::Key_D, Qt::ControlModifier);  // a bookmark
      r.window.reset();                          // the window closes: the state is saved
    }
    QCOMPARE(StateFiles(r).size(), 1);
    const QString stateFile = QString::fromStdString(r.folder / "state") + "/" + StateFiles(r).front();
    QFile state(stateFile);
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QByteArray saved = state.readAll();
    state.close();
    QVERIFY(!saved.contains("Long paragraph"));  // no note text in it
    {
      auto& w = r.start(book);
      QTRY_COMPARE(CurrentNode(w), 1);
      QVERIFY(Scroll(w) > 0);
      QCOMPARE(w.look().zoom(), 150);
      QCOMPARE(BookmarkTitles(w), QStringList{QString::fromUtf8("长文 Long")});
      r.window.reset();
    }
    const struct {
      const char* name;
      QByteArray stateBytes;  // written over the state file; empty: left as it is
      QStringList arguments;
    } starts[] = {
        {"damaged state file", "brenquil-reading-state 1\nnote=", {}},
        {"--no-remember", {}, {"--no-remember"}},
    };
    for (const auto& start : starts) {
      if (!start.stateBytes.isEmpty()) {
        QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write(start.stateBytes);
        state.close();
      }
      auto& w = r.start(book, start.arguments);
      QTest::qWait(50);
      QVERIFY2(CurrentNode(w) == 0, start.name);
      QVERIFY2(w.look().zoom() == 100, start.name);
      r.window.reset();
    }
    auto& w = r.start(book);
    ReadingItem(w, "ExeForget")->trigger();
    QVERIFY(StateFiles(r).isEmpty());
    ClickNode(w, 5);
    r.window.reset();
    QVERIFY(StateFiles(r).isEmpty());  // nothing more is remembered in that session
  }

  void openAtANoteByIdOrTitlePath() {
    Reader r;
    const std::string book = BuildBookBytes(Source());
    const std::string partId = [&] {
      auto& w = r.start(book, {"--no-remember"});
      const std::string id = NoteIdOf(w, 2);
      r.window.reset();
      return id;
    }();
    const struct {
      QString note;
      int node;
      bool message;
    } rows[] = {
        {QString::fromStdString(partId), 2, false},
        {QString::fromUtf8("长文 Long/小节 Part"), 2, false},
        {QString::fromUtf8("结尾 Last"), 5, false},
        {QString::fromUtf8("长文 Long/Nowhere"), 0, true},
        {"BQ9999", 0, true},
    };
    for (const auto& row : rows) {
      auto& w = r.start(book, {"--no-remember", "--note", row.note});
      QVERIFY2(CurrentNode(w) == row.node, qPrintable(row.note));
      QCOMPARE(r.dialogs.messages.size() == 1, row.message);
      r.dialogs.messages.clear();
      r.window.reset();
    }
    // A locked note asks; a refusal leaves the book at its start.
    r.dialogs.inputAnswers = {std::nullopt};
    auto& w = r.start(book, {"--no-remember", "--note", QString::fromUtf8("加锁 Locked/内页 Inside")});
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));
    QCOMPARE(CurrentNode(w), 0);
  }

  void darkModeMapsTheNotesColours() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    RichViewEdit* view = w.notes().TxtEdit();
    const QColor lightText = QTextCursor(view->document()->firstBlock()).charFormat().foreground().color();
    Key(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.look().dark());
    QVERIFY(ReadingItem(w, "ExeDark")->isChecked());
    const QColor base = view->viewport()->palette().color(QPalette::Base);
    QCOMPARE(base, QColor(kDarkNoteBackground.r, kDarkNoteBackground.g, kDarkNoteBackground.b));
    const QColor text = QTextCursor(view->document()->firstBlock()).charFormat().foreground().color();
    const Rgb expected = DarkTextColour({static_cast<std::uint8_t>(lightText.red()), static_cast<std::uint8_t>(lightText.green()),
                                         static_cast<std::uint8_t>(lightText.blue())});
    QCOMPARE(text, QColor(expected.r, expected.g, expected.b));
    ClickNode(w, 5);  // the next note is dark too
    QCOMPARE(view->viewport()->palette().color(QPalette::Base), base);
    Key(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!w.look().dark());
    QCOMPARE(QTextCursor(view->document()->firstBlock()).charFormat().foreground().color(), lightText);
  }

  // Where nothing would happen without a word, a short line says why; the plain window without
  // a book shows how to open one.
  void sayWhyAndTheEmptyWindow() {
    Reader r;
    const QString missing = QString::fromStdString(r.folder / "missing.bbg");
    auto& plain = r.start({}, {"--no-remember", missing});
    QVERIFY(plain.findChild<EmptyHint*>("EmptyHint")->isVisible());
    QVERIFY(plain.noticeLine()->isVisible());
    QVERIFY(plain.noticeLine()->text().contains(missing));
    r.dialogs.fileAnswers = {r.writeFile("book.bbg", BuildBookBytes(Source()))};
    Key(plain, Qt::Key_O, Qt::ControlModifier);  // the open dialog
    QCOMPARE(r.dialogs.fileTitles.size(), 1);
    QVERIFY(!plain.findChild<EmptyHint*>("EmptyHint")->isVisible());
    r.window.reset();

    const struct {
      const char* name;
      std::map<std::string, std::string> source;
      std::optional<QString> answer;
      int node;
      bool said;
    } rows[] = {
        {"a wrong note password", Source(), QString("wrong"), 3, true},
        {"a cancelled note password", Source(), std::nullopt, 3, false},
    };
    for (const auto& row : rows) {
      auto& w = r.start(BuildBookBytes(row.source), {"--no-remember"});
      r.dialogs.inputAnswers = {row.answer};
      ClickNode(w, row.node);
      QVERIFY2(w.noticeLine()->isVisible() == row.said, row.name);
      QVERIFY(r.dialogs.messages.isEmpty());  // nothing modal
      r.window.reset();
    }
    // A link no program opens: a web address says so with the address to copy, and offers no
    // program picker; a file may still be opened with a program the reader picks.
    const struct {
      const char* link;
      int openWithResult;
      int pickerShown;
      const char* said;  // in the notice line; null: nothing said
    } links[] = {
        {"@03$https://example.org/", kShellOk, 0, "https://example.org/"},
        {"@03$www.example.org", kShellOk, 0, "www.example.org"},
        {"@03$/tmp/report.odt", kShellOk, 1, nullptr},
        {"@03$/tmp/report.odt", kShellNoAssociation, 1, "/tmp/report.odt"},
    };
    for (const auto& link : links) {
      r.shell.result = kShellNoAssociation;
      r.shell.openWithResult = link.openWithResult;
      r.shell.openedWith.clear();
      auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
      w.FollowLink(link.link);
      QVERIFY2(r.shell.openedWith.size() == link.pickerShown, link.link);
      QVERIFY2(w.noticeLine()->isVisible() == (link.said != nullptr), link.link);
      if (link.said) QVERIFY2(w.noticeLine()->text().contains(link.said), link.link);
      if (link.pickerShown == 0)
        QVERIFY(w.noticeLine()->textInteractionFlags() & Qt::TextSelectableByMouse);  // to be copied
      QVERIFY(r.dialogs.errors.isEmpty());
      r.window.reset();
    }
    r.shell.result = kShellOk;
    // A book whose own password is refused stays closed, and says so.
    std::map<std::string, std::string> locked = Source();
    locked["book.ini"] = "[Book]\nTitle=Reading\nPassword=open sesame\n";
    r.dialogs.inputAnswers = {QString("wrong")};
    auto& w = r.start(BuildBookBytes(locked), {"--no-remember"});
    QVERIFY(!w.book().isOpen());
    QVERIFY(w.noticeLine()->text().contains(QString::fromUtf8("密码不对")));
  }

  // The PDF has a heading per entry and the notes' text, extractable; a locked note goes in
  // only with its password.
  void exportToPdf() {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) QSKIP("pdftotext is missing");
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    const auto text = [&](const std::string& name) {
      const std::string pdf = r.folder / name;
      const std::string txt = r.folder / (name + ".txt");
      if (std::system(("pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'").c_str()) != 0) return QString();
      QFile f(QString::fromStdString(txt));
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ClickNode(w, 1);
    r.dialogs.saveAnswers = {QString::fromStdString(r.folder / "branch.pdf")};
    ReadingItem(w, "ExeExportBranchPdf")->trigger();
    QCOMPARE(CurrentNode(w), 1);  // the note shown before is shown again
    const QString branch = text("branch.pdf");
    for (const char* part : {" Long\n", "Long paragraph 0", "The end of the long note", " Part\n", "Part paragraph 59"})
      QVERIFY2(branch.contains(QString::fromUtf8(part)), part);
    QVERIFY(branch.count('\f') >= 2);  // pages
    QVERIFY(w.noticeLine()->text().contains("2"));

    ClickNode(w, 3 - 3);  // the first entry
    r.dialogs.inputAnswers = {std::nullopt, std::nullopt};
    w.book().ListTree()->setCurrentIndex(w.book().tocModel()->indexOfNode(3));
    r.dialogs.saveAnswers = {QString::fromStdString(r.folder / "refused.pdf")};
    w.paper().exportPdf(true);
    QVERIFY(!QFile::exists(QString::fromStdString(r.folder / "refused.pdf")));  // nothing to write
    r.dialogs.inputAnswers = {QString("secret"), QString("secret")};
    r.dialogs.saveAnswers = {QString::fromStdString(r.folder / "locked.pdf")};
    w.paper().exportPdf(true);
    const QString locked = text("locked.pdf");
    QVERIFY(locked.contains("Locked text"));
    QVERIFY(locked.contains("Inside the locked branch"));

    // A web address stays a link of the PDF; a link to another note has nowhere to lead there.
    ClickNode(w, 5);
    r.dialogs.saveAnswers = {QString::fromStdString(r.folder / "last.pdf")};
    w.paper().exportPdf(false);
    QFile last(QString::fromStdString(r.folder / "last.pdf"));
    QVERIFY(last.open(QIODevice::ReadOnly));
    const QByteArray bytes = last.readAll();
    QVERIFY(bytes.contains("/URI"));
    QVERIFY(bytes.contains("https://example.org/more"));
    QVERIFY(!bytes.contains("start.md"));
  }

  // Ctrl+D says what it did; Space pages the note from the outline as from the note; reading
  // back onto a locked note opened in this run does not ask its password again.
  void bookmarksSpaceAndTheNotesOpenedInThisRun() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    ClickNode(w, 1);
    const struct {
      const char* name;
      const char* said;
    } presses[] = {{"a new bookmark", "已加入书签"}, {"the same again", "已在书签中"}};
    for (const auto& press : presses) {
      Key(w, Qt::Key_D, Qt::ControlModifier);
      QVERIFY2(w.noticeLine()->isVisible(), press.name);
      QVERIFY2(w.noticeLine()->text().contains(QString::fromUtf8(press.said)), press.name);
      QVERIFY2(w.noticeLine()->text().contains(QString::fromUtf8("长文 Long")), press.name);
    }
    QCOMPARE(BookmarkTitles(w).size(), 1);

    w.book().ListTree()->setFocus();
    QTest::keyClick(w.book().ListTree(), Qt::Key_Space);
    QVERIFY(Scroll(w) > 0);
    QCOMPARE(CurrentNode(w), 1);
    QTest::keyClick(w.book().ListTree(), Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(Scroll(w), 0);

    r.dialogs.inputAnswers = {QString("secret")};
    ClickNode(w, 3);  // the locked note, opened with its password
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));
    QTest::keyClick(w.notes().TxtEdit(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(CurrentNode(w), 4);
    w.notes().TxtEdit()->setFocus();
    QTest::keyClick(w.notes().TxtEdit(), Qt::Key_Space, Qt::ShiftModifier);  // back onto it
    QCOMPARE(CurrentNode(w), 3);
    QVERIFY(test::NoteText(w).contains("Locked text"));
    Key(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 4);
    Key(w, Qt::Key_Left, Qt::AltModifier);  // and by history
    QCOMPARE(CurrentNode(w), 3);
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(1));
    ClickNode(w, 0);
    r.dialogs.inputAnswers = {std::nullopt};
    ClickNode(w, 3);  // a click asks, as it always does
    QCOMPARE(r.dialogs.inputs.size(), std::size_t(2));
  }

  // --note chooses the entry only: the zoom and dark mode the book was left in stay, and are
  // written back as they were.
  void openingAtANoteKeepsTheRememberedZoomAndDarkMode() {
    Reader r;
    const std::string book = BuildBookBytes(Source());
    {
      auto& w = r.start(book);
      w.look().setZoom(150);
      Key(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
      r.window.reset();
    }
    const struct {
      QStringList arguments;
      int node;
    } starts[] = {{{"--note", QString::fromUtf8("结尾 Last")}, 5}, {{}, 5}};
    for (const auto& start : starts) {
      auto& w = r.start(book, start.arguments);
      QTRY_COMPARE(w.look().zoom(), 150);
      QTRY_VERIFY(w.look().dark());
      QCOMPARE(CurrentNode(w), start.node);
      r.window.reset();
    }
  }

  // A right click in the note or in the outline opens the reading commands; a right press on
  // the selected text keeps it for Copy and Find.
  void theNoteAndTheOutlineHaveTheReadingMenu() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    ClickNode(w, 5);
    RichViewEdit* note = w.notes().TxtEdit();
    QMenu* menu = w.readingMenu().menu();
    QStringList names;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) names << a->objectName();
    QCOMPARE(names, (QStringList{"ReadCopy", "ReadFindSelection", "ReadBookmark", "ReadExportPdf", "ReadExportBranchPdf",
                                 "ReadZoomIn", "ReadZoomOut", "ReadZoomReset", "ReadDark", "ReadBack", "ReadForward"}));
    const auto action = [menu](const char* name) { return menu->findChild<QAction*>(name); };

    QTextCursor word(note->document());
    word.setPosition(note->toPlainText().indexOf("last"));
    word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    note->setTextCursor(word);
    const QPoint onWord = note->cursorRect(word).center() - QPoint(4, 0);
    const struct {
      const char* name;
      QWidget* where;
      QPoint at;
      bool selectionKept;
    } clicks[] = {
        {"on the selection", note->viewport(), onWord, true},
        {"in the outline", w.book().ListTree()->viewport(), QPoint(20, 8), true},
        {"elsewhere in the note", note->viewport(), QPoint(note->viewport()->width() - 5, note->viewport()->height() - 5), false},
    };
    for (const auto& click : clicks) {
      menu->hide();
      note->setTextCursor(word);
      // As the window system does: the press, then the request for a context menu.
      QTest::mousePress(click.where, Qt::RightButton, {}, click.at);
      QContextMenuEvent request(QContextMenuEvent::Mouse, click.at, click.where->mapToGlobal(click.at));
      QApplication::sendEvent(click.where, &request);
      QTest::mouseRelease(click.where, Qt::RightButton, {}, click.at);
      QTRY_VERIFY2(menu->isVisible(), click.name);
      QVERIFY2(note->textCursor().hasSelection() == click.selectionKept, click.name);
      QVERIFY2(action("ReadCopy")->isEnabled() == click.selectionKept, click.name);
      QVERIFY2(action("ReadBack")->isEnabled(), click.name);
      QVERIFY2(!action("ReadForward")->isEnabled(), click.name);
    }
    menu->hide();
    note->setTextCursor(word);
    w.readingMenu().popup(note->mapToGlobal(onWord));
    action("ReadFindSelection")->trigger();
    QCOMPARE(w.search().bar()->field()->text(), QString("last"));
    QVERIFY(w.search().bar()->isVisible());
    action("ReadZoomIn")->trigger();
    QCOMPARE(w.look().zoom(), 110);
    action("ReadDark")->trigger();
    QVERIFY(w.look().dark());
    action("ReadBookmark")->trigger();
    QVERIFY2(w.noticeLine()->text().contains(QString::fromUtf8("结尾 Last")), qPrintable(w.noticeLine()->text()));
    action("ReadBack")->trigger();
    QCOMPARE(CurrentNode(w), 0);
    // The title's menu stays the frame's own.
    QVERIFY(!w.skin().PopupMenuExeBookB()->actions().contains(action("ReadCopy")));
  }

  void f1ListsTheShortcuts() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    Key(w, Qt::Key_F1);
    QCOMPARE(r.dialogs.messages.size(), 1);
    for (const char* keys : {"Ctrl+F", "Alt+←", "Ctrl+Page Down", "Ctrl+0", "F1"})
      QVERIFY2(r.dialogs.messages.front().contains(QString::fromUtf8(keys)), keys);
  }

  // The window's shortcuts are the table's, each under its name with its keys, and no other.
  void theWindowsShortcutsAreTheTables() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    QMap<QString, QKeySequence> registered;
    for (const QShortcut* shortcut : w.findChildren<QShortcut*>()) registered[shortcut->objectName()] = shortcut->key();
    QMap<QString, QKeySequence> table;
    for (const Shortcut& s : Shortcuts())
      if (s.name)
        table[s.name] = s.standard != QKeySequence::UnknownKey ? QKeySequence(s.standard) : QKeySequence(s.key);
    QCOMPARE(registered, table);
  }

  // README.md's table of keys (under "## Reading") is the user's copy of the F1 list: each F1
  // line's English keys open one README row, in the F1 list's order ("Ctrl+Shift+F, or typing
  // in the outline" may say more after them), and every other README row names no key (the
  // right click). The descriptions are written for each place and are not compared.
  void theReadmeListsTheKeysOfTheTable() {
    QFile readme(BRENQUIL_README);
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf("\n## Reading\n");
    QVERIFY(section >= 0);
    const qsizetype end = text.indexOf("\n## ", section + 1);
    QStringList cells;  // the keys column
    for (const QString& row : text.mid(section, end - section).split('\n')) {
      if (!row.startsWith("| ") || row.startsWith("| keys ")) continue;
      cells << row.section('|', 1, 1).trimmed();
    }
    QVERIFY(cells.size() > 5);

    struct English {
      English() { QVERIFY(UseLanguage(QLocale(QLocale::English))); }
      ~English() { UseLanguage(QLocale(QLocale::Chinese)); }
    } english;
    const auto opens = [](const QString& cell, const QString& keys) {
      return cell.startsWith(keys) && (cell.size() == keys.size() || cell[keys.size()] == ',' || cell[keys.size()] == ' ');
    };
    const QRegularExpression namesAKey(R"((Ctrl|Alt|Shift)\+|\bF\d+\b|\bSpace\b)");
    qsizetype next = 0;
    for (const ShortcutLine& line : ShortcutLines()) {
      while (next < cells.size() && !opens(cells[next], line.keys)) {
        QVERIFY2(!cells[next].contains(namesAKey),
                 qPrintable("README row \"" + cells[next] + "\" where the F1 list has \"" + line.keys + "\""));
        ++next;
      }
      QVERIFY2(next < cells.size(), qPrintable("no README row, in the F1 list's order, for " + line.keys));
      ++next;
    }
    for (; next < cells.size(); ++next)
      QVERIFY2(!cells[next].contains(namesAKey), qPrintable("README row not in the F1 list: " + cells[next]));
  }
};

BRENQUIL_GUI_TEST_MAIN(ReadingTest)
#include "reading_test.moc"
