// What a locked entry shows, through every path of the reader that shows or keeps an entry's
// title or text: the tree, the title filter, the search bar (the book's index, the index built
// in the background, snippets, marks, a hit chosen), the book in order, back and forward,
// --note, bookmarks and the reading-state file, PDF export, and a second book with the same
// NoteIds. Each row drives one path with every password refused unless it says otherwise, and
// then nothing behind a password may be found in the window, in its dialogs or in the files it
// wrote.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <functional>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "book/note_view.h"
#include "book/reading_order.h"
#include "book/toc_model.h"
#include "reading/note_export.h"
#include "reading/note_history.h"
#include "reading/reading_place.h"
#include "richview/rich_view_edit.h"
#include "search/book_search.h"
#include "search/core/hit_source.h"
#include "search/note_highlights.h"
#include "search/search_bar.h"
#include "search/search_results.h"
#include "search/tree_filter.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "tests/support_book_members.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

constexpr char kVault[] = "vault pw";
constexpr char kChamber[] = "chamber pw";
constexpr char kDiary[] = "diary pw";

// Entries: 0 公开 Open, 1 保险箱 Vault (a locked branch) with 2 内页 Inner and 3 密室 Chamber
// (a locked note inside it) below it, 4 日记 Diary (a locked note). Every note holds
// "treasure"; the second book has the same entries, NoteIds and passwords with other words.
struct Words {
  const char *inner, *chamber, *vault, *saffron, *vermilion, *marmalade;
};
constexpr Words kFirst{"内页 Inner", "密室 Chamber", "ruby", "saffron", "vermilion", "marmalade"};
constexpr Words kSecond{"库房 Pantry", "地窖 Cellar", "jade", "cinnabar", "indigo", "turquoise"};

std::map<std::string, std::string> Source(const Words& w, bool diaryLocked = true) {
  const std::string s = std::string("---\npassword: ");
  return {
      {"book.ini", "[Book]\nTitle=Locked\n"},
      {"toc.txt", std::string("公开 Open = open.md\n保险箱 Vault = vault.md\n  ") + w.inner + " = inner.md\n  " +
                      w.chamber + " = chamber.md\n日记 Diary = diary.md\n"},
      {"open.md", "Everyone may read this treasure map.\n"},
      {"vault.md", s + kVault + "\n---\nThe vault treasure is " + w.vault + ".\n"},
      {"inner.md", std::string("The inner treasure is ") + w.saffron + ".\n"},
      {"chamber.md", s + kChamber + "\n---\nThe chamber treasure is " + w.vermilion + ".\n"},
      {"diary.md",
       (diaryLocked ? s + kDiary + "\n---\n" : std::string()) + "The diary treasure is " + w.marmalade + ".\n"},
  };
}

// What lies behind a password in a book: the titles inside the vault and every locked text.
QStringList Secrets(const Words& w) {
  QStringList all;
  for (const char* s : {w.inner, w.chamber})
    for (const QString& part : QString::fromUtf8(s).split(' ')) all << part;
  for (const char* s : {w.vault, w.saffron, w.vermilion, w.marmalade}) all << QString::fromUtf8(s);
  return all;
}

const std::string& FirstBook(bool index = true) {
  static const std::string indexed = BuildBookBytes(Source(kFirst));
  static const std::string scanned = BuildBookBytes(Source(kFirst), false);
  return index ? indexed : scanned;
}

// The first book whose index was made while the diary had no password; the diary has one now.
const std::string& StaleBook() {
  static const std::string book = [] {
    const std::string open = BuildBookBytes(Source(kFirst, false));
    const std::string member = "BQ0000000000000005.SKK";
    return WithBookMember(open, member, BookMember(FirstBook(), member));
  }();
  return book;
}

void Menu(QMenu* menu, QStringList& out) {
  emit menu->aboutToShow();
  for (QAction* a : menu->actions()) {
    out << a->text();
    if (a->menu()) Menu(a->menu(), out);
  }
}

// Everything the window and its dialogs show now, but what was typed into its fields: every
// widget's text, every entry of the tree
// (shown or not), every hit with its path and snippet, the bookmarks menu, the caption, and
// every question and message asked so far.
QString WindowText(Reader& r, TBrenquilExeBook& w) {
  QStringList out{w.windowTitle()};
  for (QWidget* widget : w.findChildren<QWidget*>()) {
    out << widget->toolTip() << widget->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(widget)) out << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) out << button->text();
    if (auto* text = qobject_cast<QTextEdit*>(widget)) out << text->toPlainText();
  }
  const TocModel* toc = w.book().tocModel();
  for (int n = 0; n < toc->nodeCount(); ++n) out << toc->indexOfNode(n).data().toString();
  SearchResultsModel* hits = w.search().results();
  for (int row = 0; row < hits->rowCount(); ++row)
    for (const int role : {int(SearchResultsModel::TitleRole), int(SearchResultsModel::PathRole),
                           int(SearchResultsModel::SnippetRole), int(Qt::ToolTipRole)})
      out << hits->data(hits->index(row), role).toString();
  Menu(w.place().bookmarksMenu(), out);
  for (const auto& input : r.dialogs.inputs) out << input.caption << input.prompt << input.initial;
  out << r.dialogs.messages << r.dialogs.errors;
  return out.join('\n');
}

QString PdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  if (std::system(("pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return QString();
  QFile f(QString::fromStdString(txt));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString StateText(const Reader& r) {
  QString all;
  const QDir dir(QString::fromStdString(r.folder / "state"));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
  }
  return all;
}

// Searches at once, after the index built in the background when the book has none.
void Search(TBrenquilExeBook& w, const QString& text) {
  BookSearch& s = w.search();
  s.openBar();
  s.bar()->field()->setText(text);
  s.runQuery();
  QTRY_VERIFY_WITH_TIMEOUT(s.source() && !s.source()->building(), 20000);
  s.runQuery();
}

QList<int> Hits(const TBrenquilExeBook& w) {
  QList<int> nodes;
  for (int r = 0; r < w.search().results()->rowCount(); ++r) nodes << w.search().results()->row(r)->node;
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

void Filter(TBrenquilExeBook& w, const QString& text) {
  w.search().treeFilter()->open();
  w.search().treeFilter()->field()->setText(text);
  w.search().treeFilter()->applyNow();
}

void Click(TBrenquilExeBook& w, int node) { ClickNode(w, node); }

const QStringList kQueries = {"treasure", "saffron", "vermilion", "ruby", "marmalade", "Inner", "Chamber", "内页",
                              "密室", "cinnabar", "Pantry"};

// One path: it drives the window, says what it saw (window text, files), and may give some
// passwords on the way (then only what those open may show).
struct PathRow {
  const char* name;
  std::function<void(Reader&, std::function<void(const QString&)> saw)> run;
  QStringList mayShow;  // secrets the row's own passwords open
};

}  // namespace

class LockedEntriesTest : public QObject {
  Q_OBJECT

 private slots:
  void nothingBehindAPasswordReachesAnyOutput() {
    const bool havePdf = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    const PathRow rows[] = {
        {"the tree, its entries opened and refused",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(), {"--no-remember"});
           saw(WindowText(r, w));
           for (int n : {1, 3, 4, 2}) {
             Click(w, n);
             for (int branch : {1, 3}) w.book().ListTree()->expand(w.book().tocModel()->indexOfNode(branch));
             saw(WindowText(r, w));
           }
           QVERIFY(!w.book().ListTree()->isExpanded(w.book().tocModel()->indexOfNode(1)));
         },
         {}},
        {"the title filter",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(), {"--no-remember"});
           for (const QString& q : kQueries) {
             Filter(w, q);
             saw(WindowText(r, w));
           }
         },
         {}},
        {"the search with the book's index, its hits chosen",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(), {"--no-remember"});
           for (const QString& q : kQueries) {
             Search(w, q);
             saw(WindowText(r, w));
             for (int row = 0; row < w.search().results()->rowCount(); ++row) {
               w.search().choose(row);
               saw(WindowText(r, w));
             }
           }
         },
         {}},
        {"the search while the index is built, and with it built",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(false), {"--no-remember"});
           w.search().openBar();
           w.search().bar()->field()->setText("treasure");
           w.search().runQuery();  // what has been read so far answers
           saw(WindowText(r, w));
           for (const QString& q : kQueries) {
             Search(w, q);
             saw(WindowText(r, w));
           }
         },
         {}},
        {"the book in order, with the branch and the notes refused",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(), {"--no-remember"});
           Search(w, "treasure");
           for (int step = 0; step < 6; ++step) {
             w.order().stepEntry(true);
             saw(WindowText(r, w));
           }
           for (int step = 0; step < 6; ++step) {
             w.order().stepEntry(false);
             saw(WindowText(r, w));
           }
         },
         {}},
        {"back and forward",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(), {"--no-remember"});
           for (int n : {1, 0, 4, 0}) Click(w, n);
           while (w.history().back()) saw(WindowText(r, w));
           while (w.history().forward()) saw(WindowText(r, w));
           saw(WindowText(r, w));
         },
         {}},
        {"--note by NoteId and by title path",
         [](Reader& r, auto saw) {
           for (const char* note : {"BQ0000000000000003", "BQ0000000000000004"}) {
             auto& w = r.start(FirstBook(), {"--no-remember", "--note", note});
             saw(WindowText(r, w));
             r.window.reset();
           }
           // A path into the vault asks for the vault first, whether or not the title exists.
           for (const char* path : {"保险箱 Vault/内页 Inner", "保险箱 Vault/Nowhere"}) {
             const std::size_t asked = r.dialogs.inputs.size();
             auto& w = r.start(FirstBook(), {"--no-remember", "--note", QString::fromUtf8(path)});
             QCOMPARE(r.dialogs.inputs.size(), asked + 1);
             QVERIFY(r.dialogs.inputs.back().prompt.contains("Vault"));
             r.dialogs.messages.clear();  // the message repeats what was typed
             saw(WindowText(r, w));
             r.window.reset();
           }
         },
         {}},
        {"bookmarks kept in the reading state and read back in the next run",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook());
           r.dialogs.inputAnswers = {QString(kVault), QString(kVault)};
           Click(w, 1);
           Search(w, "saffron");
           w.search().choose(0);
           QCOMPARE(w.notes().CurrentNoteId(), std::string("BQ0000000000000003"));
           w.place().addBookmark();
           QCOMPARE(w.place().currentState()->bookmarks.size(), std::size_t(1));
           r.window.reset();  // saves
           saw(StateText(r));
           r.dialogs.inputs.clear();
           auto& again = r.start(FirstBook());  // a new run: nothing unlocked
           saw(WindowText(r, again));
           QStringList menu;
           Menu(again.place().bookmarksMenu(), menu);
           QVERIFY(menu.join('\n').contains(QString::fromUtf8("（加锁的笔记）")));
           r.window.reset();
           saw(StateText(r));
         },
         {}},
        {"a PDF of the vault's branch, its password refused",
         [havePdf](Reader& r, auto saw) {
           if (!havePdf) return;
           auto& w = r.start(FirstBook(), {"--no-remember"});
           Click(w, 1);  // refused
           const std::string pdf = r.folder / "refused.pdf";
           r.dialogs.saveAnswers = {QString::fromStdString(pdf)};
           w.paper().exportPdf(true);
           QVERIFY(!QFile::exists(QString::fromStdString(pdf)));
           saw(WindowText(r, w));
         },
         {}},
        {"a PDF of the vault's branch with the vault's password only",
         [havePdf](Reader& r, auto saw) {
           if (!havePdf) return;
           auto& w = r.start(FirstBook(), {"--no-remember"});
           r.dialogs.inputAnswers = {QString(kVault)};
           Click(w, 1);
           r.dialogs.inputAnswers = {QString(kVault), QString(kVault)};  // the chamber is refused
           const std::string pdf = r.folder / "vault.pdf";
           r.dialogs.saveAnswers = {QString::fromStdString(pdf)};
           w.paper().exportPdf(true);
           const QString text = PdfText(pdf).normalized(QString::NormalizationForm_KC);
           QVERIFY(text.contains("saffron"));
           QVERIFY(text.contains("ruby"));
           saw(text);
         },
         {"ruby", "saffron", "内页", "Inner"}},
        {"the second book with the same NoteIds, after every lock of the first was opened",
         [](Reader& r, auto saw) {
           auto& w = r.start(FirstBook(), {"--no-remember"});
           r.dialogs.inputAnswers = {QString(kVault), QString(kChamber), QString(kDiary)};
           Click(w, 1);
           w.book().ListTree()->expandAll();
           Click(w, 3);
           Click(w, 4);
           Search(w, "treasure");
           QCOMPARE(Hits(w), (QList<int>{0, 1, 2, 3, 4}));  // the first book's are all open
           const QString second = r.writeFile("second.bbg", BuildBookBytes(Source(kSecond)));
           r.dialogs.inputs.clear();
           w.OpenLibraryFile(second);
           QVERIFY(w.book().isOpen());
           QVERIFY(!w.history().canGoBack());
           for (const QString& q : {QString("treasure"), QString("cinnabar"), QString("indigo"), QString("jade"),
                                    QString("turquoise"), QString("Pantry")}) {
             Search(w, q);
             saw(WindowText(r, w));
           }
           QCOMPARE(Hits(w), QList<int>{});
           Search(w, "treasure");
           QCOMPARE(Hits(w), QList<int>{0});
           Filter(w, "Pantry");
           saw(WindowText(r, w));
           w.search().treeFilter()->close();
           w.order().stepEntry(true);
           w.order().stepEntry(true);
           saw(WindowText(r, w));
         },
         {}},
        {"an index older than the diary's password",
         [](Reader& r, auto saw) {
           auto& w = r.start(StaleBook(), {"--no-remember"});
           w.search().openBar();
           w.search().bar()->field()->setText("marmalade");
           w.search().runQuery();
           saw(WindowText(r, w));  // makes the snippets, which read the note
           QTRY_VERIFY(w.search().bar()->notice()->toolTip().contains("older than the book's notes"));
           QTRY_VERIFY_WITH_TIMEOUT(!w.search().source()->building(), 20000);
           w.search().runQuery();
           QCOMPARE(Hits(w), QList<int>{});
           saw(WindowText(r, w));
           // The note's lock, seen when it is shown, is believed over the index too.
           r.dialogs.inputAnswers = {QString(kDiary)};
           Click(w, 4);
           QVERIFY(test::NoteText(w).contains("marmalade"));
           Search(w, "marmalade");
           QCOMPARE(Hits(w), QList<int>{4});
         },
         {}},
    };
    for (const PathRow& row : rows) {
      Reader r;
      QStringList leaks;
      const QStringList secrets = Secrets(kFirst) + Secrets(kSecond);
      row.run(r, [&](const QString& seen) {
        // A PDF writes ligatures and radicals for some letters: compare their plain forms.
        const QString text = seen.normalized(QString::NormalizationForm_KC);
        for (const QString& secret : secrets)
          if (!row.mayShow.contains(secret) && text.contains(secret, Qt::CaseInsensitive)) leaks << secret;
      });
      if (QTest::currentTestFailed()) QFAIL(row.name);
      QVERIFY2(leaks.isEmpty(), qPrintable(QString("%1: %2").arg(row.name, leaks.join(", "))));
    }
  }

  // The other way round: the index says the diary is locked, the diary has no password any
  // more. Showing it is what tells; the index is dropped and built again from the notes.
  void aNoteShownOpenDropsAnIndexThatSaysItIsLocked() {
    const std::string member = "BQ0000000000000005.SKK";
    const std::string book = WithBookMember(FirstBook(), member, BookMember(BuildBookBytes(Source(kFirst, false)), member));
    Reader r;
    auto& w = r.start(book, {"--no-remember"});
    Search(w, "marmalade");
    QCOMPARE(Hits(w), QList<int>{});
    QVERIFY(!w.search().source()->building());
    Click(w, 4);  // no question: the note has no password now
    QVERIFY(r.dialogs.inputs.empty());
    QVERIFY(test::NoteText(w).contains("marmalade"));
    QTRY_VERIFY(w.search().bar()->notice()->toolTip().contains("older than the book's notes"));
    Search(w, "marmalade");
    QCOMPARE(Hits(w), QList<int>{4});
  }

  // The positive side: what a password opens shows at once, in this book only.
  void aPasswordOpensItsBranchAndNotesInThisBookOnly() {
    Reader r;
    auto& w = r.start(FirstBook(), {"--no-remember"});
    Search(w, "treasure");
    QCOMPARE(Hits(w), QList<int>{0});
    r.dialogs.inputAnswers = {QString(kVault)};
    Click(w, 1);
    Search(w, "treasure");
    QCOMPARE(Hits(w), (QList<int>{0, 1, 2}));  // the vault and the inner note; the chamber stays shut
    Search(w, "saffron");
    QCOMPARE(w.search().results()->row(0)->path, QString::fromUtf8("保险箱 Vault"));
    QVERIFY(w.search().results()->data(w.search().results()->index(0), SearchResultsModel::SnippetRole)
                .toString()
                .contains("saffron"));
    w.book().ListTree()->collapseAll();
    Filter(w, "Inner");  // the branch is open in this run: its titles match without asking again
    const std::size_t asked = r.dialogs.inputs.size();
    QVERIFY(w.book().ListTree()->isExpanded(w.book().tocModel()->indexOfNode(1)));
    QCOMPARE(r.dialogs.inputs.size(), asked);
    w.search().treeFilter()->close();
    QVERIFY(!w.book().ListTree()->isExpanded(w.book().tocModel()->indexOfNode(1)));

    // The same book opened again is another opening: nothing stays unlocked.
    w.OpenLibraryFile(r.writeFile("again.bbg", FirstBook()));
    Search(w, "treasure");
    QCOMPARE(Hits(w), QList<int>{0});
  }
};

BRENQUIL_GUI_TEST_MAIN(LockedEntriesTest)
#include "locked_entries_test.moc"
