// Reading comforts through the real window: back and forward with the scroll position, the book
// read in order past refused locked entries, paging on into the next note, zoom steps and
// limits, and the list of shortcuts.
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include "book/toc_model.h"
#include "reading/note_history.h"
#include "reading/reading_comforts.h"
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
      {"last.md", "The last note.\n"},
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
    QCOMPARE(w.reading().history().places().size(), std::size_t(3));

    Key(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 1);
    QCOMPARE(Scroll(w), atAnchor);
    Key(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 0);
    QVERIFY(!w.reading().history().canGoBack());
    Key(w, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(CurrentNode(w), 1);
    QCOMPARE(Scroll(w), atAnchor);

    // A refused password is no step: forward still leads where it led.
    r.dialogs.inputAnswers = {std::nullopt};
    ClickNode(w, 3);
    QCOMPARE(w.reading().history().places().size(), std::size_t(3));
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
      QCOMPARE(w.reading().zoom(), row.zoom);
      QVERIFY(qAbs(pointSize() - normal * row.zoom / 100.0) < 0.01);
    }
    // The paragraph at the top of the view stays there; the next note keeps the zoom.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const int topBlock = view->cursorForPosition(QPoint(0, 0)).block().blockNumber();
    w.reading().setZoom(200);
    QVERIFY(qAbs(view->cursorForPosition(QPoint(0, 0)).block().blockNumber() - topBlock) <= 1);
    ClickNode(w, 5);
    QVERIFY(qAbs(pointSize() - normal * 2) < 0.01);
    QCOMPARE(w.notes().TxtEditBLT()->GetViewOptions().zoom, 2.0);
  }

  void f1ListsTheShortcuts() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()));
    Key(w, Qt::Key_F1);
    QCOMPARE(r.dialogs.messages.size(), 1);
    for (const char* keys : {"Ctrl+F", "Alt+←", "Ctrl+Page Down", "Ctrl+0", "F1"})
      QVERIFY2(r.dialogs.messages.front().contains(QString::fromUtf8(keys)), keys);
  }
};

BRENQUIL_GUI_TEST_MAIN(ReadingTest)
#include "reading_test.moc"
