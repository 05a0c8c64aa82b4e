// Finding things in the window: the search bar over a small Chinese and English book built with
// its index, without one (built while the reader runs) and with a damaged one; choosing a hit,
// the marks in the note, locked notes and branches, and the filter over the tree.
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <functional>
#include <QTest>
#include <QTreeView>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "book/toc_model.h"
#include "reading/core/dark_colours.h"
#include "reading/view_look.h"
#include "richview/rich_view_edit.h"
#include "search/book_search.h"
#include "search/core/hit_source.h"
#include "search/search_bar.h"
#include "search/search_results.h"
#include "search/tree_filter.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

constexpr char kDiaryPassword[] = "日记 pw";

// Entries in display order: 0 数学, 1 平方根, 2 平方, 3 方程 (a pop-up note), 4 日记 (locked,
// with 5 秘密 below it), 6 咖啡.
const std::map<std::string, std::string>& Source() {
  static const std::map<std::string, std::string> files = {
      {"book.ini", "[Book]\nTitle=搜索 Search\n"},
      {"toc.txt", "数学 Mathematics = math.md\n"
                  "  平方根 Square roots = sqrt.md\n"
                  "  平方 Squares = square.md\n"
                  "  方程 Equations = equations.md\n"
                  "日记 Diary = diary.md\n"
                  "  秘密 Secrets = secrets.md\n"
                  "咖啡 Café = cafe.md\n"},
      {"math.md", "Numbers and shapes.\n"},
      {"sqrt.md", "一个数的平方根乘以它自己，等于这个数。\n\nThe Square Root of nine is three; the root of four is two.\n"},
      {"square.md", "平方就是一个数乘以它自己。Squaring a root gives the number back.\n"},
      {"equations.md", "---\npopup: tip.md\npopup-caption: 提示\n---\n解方程需要耐心。Equations need patience.\n"},
      {"tip.md", "提示：先移项。Transpose first.\n"},
      {"diary.md", "---\npassword: 日记 pw\n---\n今天的秘密是彩虹。The secret word is marmalade.\n"},
      {"secrets.md", "The jar of marmalade is under the stairs.\n"},
      {"cafe.md", "We met at the CAFÉ in Zürich. 咖啡很好喝。\n\n用SQLite建立索引。\n"},
  };
  return files;
}

enum class IndexKind { Built, None, Damaged };

// The book's bytes with its index member replaced by bytes that are no index.
std::string WithDamagedIndex(const std::string& book) {
  TMemoryStream stream(book);
  TArchiver archive;
  archive.OpenArchive(stream, false);
  archive.Password = ParseBookHeader(archive.GetFileComment()).archivePassword;
  archive.BeginUpdate();
  archive.AddFromString("[search].db", std::string(4096, 'x'), 32);
  archive.EndUpdate();
  archive.CloseArchive();
  return stream.DataString();
}

std::string Book(IndexKind kind) {
  static const std::string withIndex = BuildBookBytes(Source());
  static const std::string withoutIndex = BuildBookBytes(Source(), false);
  switch (kind) {
    case IndexKind::Built: return withIndex;
    case IndexKind::None: return withoutIndex;
    case IndexKind::Damaged: return WithDamagedIndex(withIndex);
  }
  return {};
}

// Types the query and searches at once; a book without a usable index is searched once its
// notes are all read, so that the answer is complete.
void Search(TBrenquilExeBook& w, const QString& text) {
  BookSearch& s = w.search();
  s.openBar();
  s.bar()->field()->setText(text);
  s.runQuery();  // prepares the search at the first query
  QVERIFY(s.source());
  QTRY_VERIFY_WITH_TIMEOUT(!s.source()->building(), 20000);
  s.runQuery();
}

// The hits listed, as entry numbers in display order of the list.
QList<int> Hits(const TBrenquilExeBook& w) {
  QList<int> nodes;
  SearchResultsModel* results = w.search().results();
  for (int r = 0; r < results->rowCount(); ++r) nodes << results->row(r)->node;
  return nodes;
}

QList<int> Sorted(QList<int> list) {
  std::sort(list.begin(), list.end());
  return list;
}

QStringList VisibleTitles(const TBrenquilExeBook& w) {
  QStringList titles;
  const QTreeView* tree = w.book().ListTree();
  for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
    if (!tree->isRowHidden(i.row(), i.parent())) titles << i.data().toString().section(' ', 0, 0);
  return titles;
}

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

 private slots:
  // The same hits from the book's index, from the index the reader builds, and from the scan
  // that replaces a damaged index. Expected entries are written down, not computed.
  void queriesAnswerTheSameFromEveryKindOfBook() {
    const struct {
      const char* query;
      QList<int> entries;
    } rows[] = {
        {"平方", {1, 2}},             // a word inside a longer run: 平方根 too
        {"平方根", {1}},              // three characters: the phrase of their pieces
        {"移", {3}},                  // one character, only in a pop-up note
        {"ROOT", {1, 2}},             // any case; the last word also as a prefix ("roots")
        {"nine square", {1}},         // words anywhere in a note, in any order
        {"\"square root\"", {1}},     // a phrase
        {"café", {6}},                // case folded, diacritics kept
        {"cafe", {}},                 // ...so the plain letters do not match
        {"sqlite 索引", {6}},         // mixed scripts
        {"marmalade", {}},            // in the locked note and in the note below it: both behind its password
        {"彩虹", {}},                 // only in the locked note
        {"zephyr", {}},               // nowhere
    };
    for (const IndexKind kind : {IndexKind::Built, IndexKind::None, IndexKind::Damaged}) {
      Reader r;
      auto& w = r.start();
      w.OpenLibraryFile(r.writeFile("search.bbg", Book(kind)));
      for (const auto& row : rows) {
        Search(w, QString::fromUtf8(row.query));
        QVERIFY2(Sorted(Hits(w)) == row.entries,
                 qPrintable(QString("%1 (book %2)").arg(QString::fromUtf8(row.query)).arg(int(kind))));
      }
    }
  }

  void choosingAHitShowsItsNoteAndMarksTheMatches() {
    Reader r;
    auto& w = r.start(Book(IndexKind::Built));
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.search().bar()->isVisible());
    QVERIFY(w.search().bar()->field()->hasFocus());
    QTest::keyClicks(w.search().bar()->field(), "root");
    QTRY_COMPARE(Hits(w), (QList<int>{1, 2}));  // as typed, after the pause
    QCOMPARE(w.search().bar()->status()->text(), QString::fromUtf8("2 篇"));
    const ResultRow* first = w.search().results()->row(0);
    QCOMPARE(first->title, QString::fromUtf8("平方根 Square roots"));
    QCOMPARE(first->path, QString::fromUtf8("数学 Mathematics"));
    const QString snippet = w.search().results()->data(w.search().results()->index(0), SearchResultsModel::SnippetRole).toString();
    QVERIFY2(snippet.contains(QString(SearchResultsModel::kMarkStart) + "Root" + SearchResultsModel::kMarkEnd),
             qPrintable(snippet));

    QTest::keyClick(w.search().bar()->field(), Qt::Key_Down);
    QTest::keyClick(w.search().bar()->field(), Qt::Key_Return);
    QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(2));
    QVERIFY(test::NoteText(w).startsWith(QString::fromUtf8("平方就是")));
    QCOMPARE(w.search().highlights().count(), 1);  // "root" in "Squaring a root"
    QCOMPARE(w.search().highlights().current(), 0);  // the first match is gone to
    QCOMPARE(w.notes().TxtEdit()->extraSelections().size(), 1);
    QVERIFY(w.search().bar()->field()->hasFocus());  // the next hit is one key away

    // F3 steps through the matches of the note, around and back.
    QTest::keyClick(w.search().bar()->field(), Qt::Key_Up);
    QTest::keyClick(w.search().bar()->field(), Qt::Key_Return);
    QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(1));
    QCOMPARE(w.search().highlights().count(), 2);  // "Root" and "root"
    QCOMPARE(w.search().highlights().current(), 0);
    QTest::keyClick(&w, Qt::Key_F3);
    QCOMPARE(w.search().highlights().current(), 1);
    QCOMPARE(w.notes().TxtEdit()->textCursor().position(), w.notes().TxtEdit()->toPlainText().indexOf("root"));
    QTest::keyClick(&w, Qt::Key_F3);
    QCOMPARE(w.search().highlights().current(), 0);
    QTest::keyClick(&w, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.search().highlights().current(), 1);
    // The note shown is marked again as the query changes.
    w.search().bar()->field()->setText(QString::fromUtf8("平方"));
    w.search().runQuery();
    QCOMPARE(w.search().highlights().count(), 1);

    QTest::keyClick(w.search().bar()->field(), Qt::Key_Escape);
    QVERIFY(w.search().bar()->isHidden());
    QVERIFY(w.notes().TxtEdit()->extraSelections().isEmpty());
  }

  void aLockedNoteIsFoundOnlyAfterItsPassword() {
    Reader r;
    auto& w = r.start(Book(IndexKind::Built));
    Search(w, QString::fromUtf8("彩虹"));
    QVERIFY(Hits(w).isEmpty());
    QCOMPARE(w.search().bar()->status()->text(), QString::fromUtf8("没有找到"));
    r.dialogs.inputAnswers = {QString("wrong")};
    ClickNode(w, 4);
    Search(w, QString::fromUtf8("彩虹"));
    QVERIFY(Hits(w).isEmpty());  // a refused password unlocks nothing
    r.dialogs.inputAnswers = {QString::fromUtf8(kDiaryPassword)};
    ClickNode(w, 4);
    Search(w, QString::fromUtf8("彩虹"));
    QCOMPARE(Hits(w), QList<int>{4});
    // Its note still asks on every display, as a click does.
    r.dialogs.inputAnswers = {std::nullopt};
    const std::size_t asked = r.dialogs.inputs.size();
    w.search().choose(0);
    QCOMPARE(r.dialogs.inputs.size(), asked + 1);
    QCOMPARE(test::NoteText(w), QString());
  }

  // A note below a locked branch is not found before the branch's password is given in this
  // run; then its hit asks again, as a click on its entry does.
  void aHitBelowALockedBranchAppearsOnlyAfterItsPassword() {
    for (const IndexKind kind : {IndexKind::Built, IndexKind::None}) {
      Reader r;
      auto& w = r.start(Book(kind));
      Search(w, "stairs");
      QCOMPARE(Hits(w), QList<int>{});
      Search(w, "Secrets");  // its title neither
      QCOMPARE(Hits(w), QList<int>{});
      r.dialogs.inputAnswers = {QString::fromUtf8(kDiaryPassword)};
      ClickNode(w, 4);
      Search(w, "stairs");
      QCOMPARE(Hits(w), QList<int>{5});
      QCOMPARE(w.search().results()->row(0)->path, QString::fromUtf8("日记 Diary"));
      r.dialogs.inputAnswers = {std::nullopt};
      w.search().choose(0);
      QVERIFY(!w.book().ListTree()->isExpanded(w.book().tocModel()->indexOfNode(4)));
      QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(4));  // as it was
      r.dialogs.inputAnswers = {QString::fromUtf8(kDiaryPassword)};
      w.search().choose(0);
      QCOMPARE(w.book().ListTree()->currentIndex(), w.book().tocModel()->indexOfNode(5));
      QVERIFY(test::NoteText(w).contains("under the stairs"));
    }
  }

  void aDamagedIndexIsReportedOnce() {
    Reader r;
    auto& w = r.start(Book(IndexKind::Damaged));
    Search(w, "patience");
    QCOMPARE(Hits(w), QList<int>{3});
    QLabel* notice = w.search().bar()->notice();
    QVERIFY(notice->isVisible());
    QVERIFY(notice->toolTip().contains("search index cannot be used"));
    QVERIFY(r.dialogs.messages.isEmpty() && r.dialogs.errors.isEmpty());  // nothing modal
    notice->clear();
    Search(w, "Zürich");
    QCOMPARE(Hits(w), QList<int>{6});
    QVERIFY(notice->text().isEmpty());
  }

  // While a book without an index is read, what has been read answers and says so; the answer
  // becomes complete by itself when the index is ready.
  void aBookWithoutIndexIsSearchableAtOnce() {
    std::map<std::string, std::string> files = Source();
    std::string toc = files["toc.txt"];
    for (int i = 0; i < 400; ++i) {
      const std::string name = "extra" + std::to_string(i) + ".md";
      toc += "附录 " + std::to_string(i) + " = " + name + "\n";
      files[name] = "附录的正文 appendix text " + std::to_string(i) + "\n";
    }
    files["toc.txt"] = toc;
    Reader r;
    const std::string book = BuildBookBytes(files, false);
    auto& w = r.start(book);
    // A book replaced while its notes are read stops the reading; the next one starts its own.
    QTRY_VERIFY(w.search().source());  // prepared once the first note is shown
    w.OpenLibraryFile(r.writeFile("again.bbg", book));
    BookSearch& s = w.search();
    s.openBar();
    s.bar()->field()->setText("appendix");
    s.runQuery();
    QVERIFY(s.source());
    QTRY_VERIFY_WITH_TIMEOUT(!s.source()->building(), 20000);
    QTRY_COMPARE(s.results()->rowCount(), 400);  // the poll searched again when the index was ready
    QCOMPARE(s.bar()->status()->text(), QString::fromUtf8("400 篇"));
  }

  // Enter folds the list to the bar (the count, ▲ ▼), so it hides none of the matches in the
  // note; the next key or a click in the field unfolds it.
  void theListFoldsAfterEnterAndUnfoldsOnTheNextKeyOrClick() {
    Reader r;
    auto& w = r.start(Book(IndexKind::Built));
    Search(w, "root");
    SearchBar* bar = w.search().bar();
    QVERIFY(bar->results()->isVisible());
    const struct {
      const char* name;
      std::function<void()> unfold;
    } rows[] = {
        {"a key", [&] { QTest::keyClick(bar->field(), Qt::Key_End); }},
        {"a click in the field", [&] { QTest::mouseClick(bar->field(), Qt::LeftButton); }},
        {"a click on the count", [&] { QTest::mouseClick(bar->status(), Qt::LeftButton); }},
        {"a letter", [&] { QTest::keyClick(bar->field(), Qt::Key_S); }},
    };
    for (const auto& row : rows) {
      QTest::keyClick(bar->field(), Qt::Key_Return);
      QVERIFY2(!bar->results()->isVisible(), row.name);
      QVERIFY2(bar->status()->isVisible() && bar->nextButton()->isVisible() && bar->previousButton()->isVisible(), row.name);
      QVERIFY2(bar->geometry().bottom() < w.notes().TxtEdit()->height() / 4, row.name);
      QVERIFY2(w.search().highlights().count() > 0, row.name);
      row.unfold();
      QTRY_VERIFY2(bar->results()->isVisible(), row.name);
    }
  }

  // A snippet shows its match with context on both sides, however narrow its row: the text
  // before the match is cut, not the match.
  void aSnippetShowsItsMatchWithContextOnBothSides() {
    const QString mark = QString(SearchResultsModel::kMarkStart), end = QString(SearchResultsModel::kMarkEnd);
    const QFontMetrics metrics(QApplication::font());
    const int x = metrics.horizontalAdvance('x');
    const struct {
      const char* name;
      QString snippet;
      int roomChars;
      bool cut;
    } rows[] = {
        {"fits", "a " + mark + "zanzibar" + end + " b", 40, false},
        {"match at the end of a long line",
         "The last note holds a long story of travels and trade, and finally " + mark + "zanzibar" + end + " at last.", 30,
         true},
        {"match as the text's last word", "The last note holds a long story of travels ending in " + mark + "zanzibar" + end, 25,
         true},
        {"Chinese before the match", QString::fromUtf8("最后一篇笔记讲了一个很长的旅行故事，终于到了") + mark + "zanzibar" + end + QString::fromUtf8("。然后回家。"),
         24, true},
        {"two matches", "Long words before the first " + mark + "zanzibar" + end + " and the second " + mark + "zanzibar" + end, 26, true},
    };
    for (const auto& row : rows) {
      const int room = row.roomChars * x;
      const QString fitted = SearchResultDelegate::FitSnippet(row.snippet, metrics, room);
      QVERIFY2(fitted.startsWith(QChar(0x2026)) == row.cut, row.name);
      const qsizetype at = fitted.indexOf(mark);
      QVERIFY2(at > (row.cut ? 1 : 0), row.name);  // something before the match
      QString plain = fitted;
      plain.remove(mark).remove(end);
      const qsizetype matchEnd = plain.indexOf("zanzibar") + 8;
      QVERIFY2(metrics.horizontalAdvance(plain.left(matchEnd)) <= room, row.name);  // the match shows whole
      const qsizetype after = std::min<qsizetype>(plain.size(), matchEnd + 3);
      QVERIFY2(metrics.horizontalAdvance(plain.left(after)) <= room, row.name);  // and what follows it
    }
  }

  void snippetsAreMadeForTheRowsOnScreenOnly() {
    std::map<std::string, std::string> files = Source();
    std::string toc = files["toc.txt"];
    for (int i = 0; i < 60; ++i) {
      const std::string name = "n" + std::to_string(i) + ".md";
      toc += "Note " + std::to_string(i) + " = " + name + "\n";
      files[name] = "A common word, and some more text about it " + std::to_string(i) + ".\n";
    }
    files["toc.txt"] = toc;
    Reader r;
    auto& w = r.start(BuildBookBytes(files));
    Search(w, "common");
    QCOMPARE(w.search().results()->rowCount(), 60);
    QListView* list = w.search().bar()->results();
    QTRY_VERIFY(w.search().results()->snippetsMade() > 0);
    QVERIFY2(w.search().results()->snippetsMade() <= 8, qPrintable(QString::number(w.search().results()->snippetsMade())));
    for (int i = 0; i < 59; ++i) QTest::keyClick(w.search().bar()->field(), Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 59);
    QTRY_VERIFY(w.search().results()->snippetsMade() <= 20);
  }

  void treeFilterNarrowsToMatchesAndTheirAncestors() {
    Reader r;
    auto& w = r.start(Book(IndexKind::Built));
    QTreeView* tree = w.book().ListTree();
    const QStringList all = {QString::fromUtf8("数学"), QString::fromUtf8("日记"), QString::fromUtf8("咖啡")};
    QCOMPARE(VisibleTitles(w), all);

    // Typing in the tree starts the filter.
    tree->setFocus();
    QTest::keyClick(tree, 's');
    QLineEdit* field = w.search().treeFilter()->field();
    QVERIFY(field->isVisible());
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, "qu");
    QCOMPARE(field->text(), QString("squ"));
    QTRY_COMPARE(VisibleTitles(w),
                 (QStringList{QString::fromUtf8("数学"), QString::fromUtf8("平方根"), QString::fromUtf8("平方")}));

    // A title inside a closed locked branch stays out.
    field->setText(QString::fromUtf8("秘密"));
    w.search().treeFilter()->applyNow();
    QCOMPARE(VisibleTitles(w), QStringList());
    field->setText("Diary");
    w.search().treeFilter()->applyNow();
    QCOMPARE(VisibleTitles(w), QStringList{QString::fromUtf8("日记")});

    // Enter chooses the first match; Esc gives the tree back as it was.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->isHidden());
    QCOMPARE(VisibleTitles(w), all);
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(field->hasFocus());
    field->setText(QString::fromUtf8("咖啡"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(tree->currentIndex(), w.book().tocModel()->indexOfNode(6));
    QVERIFY(test::NoteText(w).contains(QString::fromUtf8("咖啡很好喝")));
  }

  // New items come after the window's own, so the items of the book mode and their order
  // stay; both modes show them.
  void searchItemsFollowTheMenusOwnItems() {
    for (const bool bound : {false, true}) {
      Reader r;
      auto& w = bound ? r.start(Book(IndexKind::Built)) : r.start();
      QMenu* menu = w.skin().PopupMenuExeBookB();
      QList<QAction*> actions = menu->actions();
      const auto at = [&](const char* name) {
        return std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->objectName() == name; }) -
               actions.begin();
      };
      QVERIFY(at("OPBBG") < at("ExeFind") && at("ExeFind") < at("ExeFilterTree"));
      QVERIFY(at("ExeFilterTree") < actions.size());
      emit menu->aboutToShow();
      QVERIFY(MenuItem(w, "ExeFind")->isVisible());
      QVERIFY(MenuItem(w, "ExeFilterTree")->isVisible());
      if (bound) {
        MenuItem(w, "ExeFind")->trigger();
        QVERIFY(w.search().bar()->isVisible());
      }
    }
  }

  // The dark reading mode turns the bar and its list dark, and a match marked in a note stays
  // readable on its marker whatever colour the note's text has.
  void theBarAndTheMarksReadInTheDarkMode() {
    Reader r;
    auto& w = r.start(Book(IndexKind::Built));
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(w.search().bar()->field(), "root");
    QTRY_COMPARE(Hits(w), (QList<int>{1, 2}));
    QTest::keyClick(w.search().bar()->field(), Qt::Key_Return);
    const auto lightness = [](QWidget* widget) {
      const QImage image = widget->grab().toImage();
      double sum = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
      return sum / (image.width() * image.height());
    };
    const auto marksReadable = [&] {
      const auto rgb = [](const QColor& c) {
        return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue())};
      };
      const QList<QTextEdit::ExtraSelection> marks = w.notes().TxtEdit()->extraSelections();
      QVERIFY(!marks.isEmpty());
      for (const QTextEdit::ExtraSelection& mark : marks) {
        QTextCursor inside = mark.cursor;
        inside.setPosition(mark.cursor.selectionEnd());  // the format of the marked text's end
        const QColor text = mark.format.hasProperty(QTextFormat::ForegroundBrush)
                                ? mark.format.foreground().color()
                                : inside.charFormat().foreground().color();
        QVERIFY(ContrastRatio(rgb(text), rgb(mark.format.background().color())) >= kDarkMinimumContrast);
      }
    };
    QVERIFY(lightness(w.search().bar()) > 0.75);
    marksReadable();
    w.look().setDark(true);
    QVERIFY(lightness(w.search().bar()) < 0.35);
    marksReadable();
    w.look().setDark(false);
    QVERIFY(lightness(w.search().bar()) > 0.75);
  }
};

BRENQUIL_GUI_TEST_MAIN(SearchTest)
#include "search_test.moc"
