// The dark reading mode as drawn: every coloured part of the window, measured on a picture of
// the window, sits on a dark ground and reaches its contrast against it (4.5:1 for text, 3:1
// for indicators and glyphs); the dialogs opened while dark are dark and readable; the book's own
// icon stays on the dark frame.
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <map>

#include "app/platform/qt_services.h"
#include "book/toc_model.h"
#include "reading/core/dark_colours.h"
#include "reading/note_export.h"
#include "reading/reading_menu.h"
#include "reading/view_look.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

Rgb ToRgb(QRgb c) { return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)), static_cast<std::uint8_t>(qBlue(c))}; }

// What an area of a picture shows: its most frequent colour as the ground, and the contrast of
// the pixel that stands out most from it (the core of a letter or a glyph's stroke).
struct Measured {
  QColor ground, ink;
  double contrast = 1;
};
Measured Measure(const QImage& shot, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect r = area.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
  Measured m;
  if (counts.empty()) return m;
  const QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  m.ground = QColor(ground);
  m.ink = m.ground;
  for (const auto& [colour, n] : counts) {
    const double c = ContrastRatio(ToRgb(ground), ToRgb(colour));
    if (c > m.contrast) {
      m.contrast = c;
      m.ink = QColor(colour);
    }
  }
  return m;
}

// An area of `part`, in the window's coordinates.
QRect InWindow(const QWidget* window, const QWidget* part, QRect local = {}) {
  if (local.isNull()) local = part->rect();
  return QRect(part->mapTo(window, local.topLeft()), local.size());
}

// A book with a branch (for the expand arrows), a pop-up note and a note to go back from.
std::map<std::string, std::string> Source() {
  auto source = SampleBookSource();
  return source;
}

// Shows the dialog `open` makes, hands it to `look` once shown, and closes it.
void WhileShown(const std::function<void()>& open, const std::function<void(QDialog*)>& look) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = true;
    dialog->resize(420, 160);
    QTest::qWait(10);
    look(dialog);
    dialog->reject();
  });
  open();
  QVERIFY(seen);
}

}  // namespace

class DarkModeTest : public QObject {
  Q_OBJECT

 private slots:
  void everyPartReadsOnItsGround_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<double>("minimum");
    QTest::newRow("outline text") << "outline text" << 4.5;
    QTest::newRow("outline expand arrow") << "outline arrow" << 3.0;
    QTest::newRow("title") << "LabelTiT" << 4.5;
    QTest::newRow("minimise glyph") << "SpeedButtonMin" << 3.0;
    QTest::newRow("maximise glyph") << "SpeedButtonMax" << 3.0;
    QTest::newRow("close glyph") << "SpeedButtonClose" << 3.0;
    QTest::newRow("back glyph") << "SpeedButtonBack" << 3.0;
    QTest::newRow("pop-up caption") << "LabelCap" << 4.5;
    QTest::newRow("pop-up close button") << "ButtonBLTFV" << 3.0;
    QTest::newRow("note text") << "TxtEdit" << 4.5;
    QTest::newRow("pop-up note text") << "TxtEditBLT" << 4.5;
    QTest::newRow("search field") << "SearchField" << 4.5;
    QTest::newRow("search count") << "SearchStatus" << 4.5;
    QTest::newRow("search hits") << "SearchResults" << 4.5;
    QTest::newRow("notice line") << "NoticeLine" << 4.5;
  }
  void everyPartReadsOnItsGround() {
    QFETCH(QString, part);
    QFETCH(double, minimum);
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    w.resize(1000, 600);
    ClickNode(w, 0);
    w.book().ListTree()->expandAll();
    ClickNode(w, 3);  // the pop-up note; back is enabled
    w.look().setDark(true);
    r.dialogs.saveAnswers = {QString::fromStdString(r.folder / "note.pdf")};
    w.paper().exportPdf(false);  // says so on the notice line
    QImage shot = w.grab().toImage();
    if (part.startsWith("Search")) {  // the search bar and its hits, which cover the note
      QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), "Child");
      QTest::qWait(400);  // the search runs after a pause in typing
      shot = w.grab().toImage();
    }

    QTreeView* tree = w.book().ListTree();
    const QModelIndex branch = w.book().tocModel()->indexOfNode(0);  // First, with a child
    const QRect item = tree->visualRect(branch);
    QRect area;
    if (part == "outline text") {
      const int icon = tree->iconSize().width() + 6;
      area = InWindow(&w, tree->viewport(), item.adjusted(icon, 0, 0, 0));
    } else if (part == "outline arrow") {
      area = InWindow(&w, tree->viewport(), QRect(item.left() - tree->indentation(), item.top(), tree->indentation(), item.height()));
    } else if (QWidget* widget = w.findChild<QWidget*>(part)) {
      QVERIFY2(widget->isVisible(), qPrintable(part));
      if (auto* view = qobject_cast<RichViewEdit*>(widget)) area = InWindow(&w, view->viewport(), QRect(0, 0, view->viewport()->width(), 40));
      else area = InWindow(&w, widget);
    }
    QVERIFY2(!area.isEmpty(), qPrintable(part));
    const Measured m = Measure(shot, area);
    // Dark mode leaves no light patch: every part's ground is dark.
    QVERIFY2(m.ground.lightness() < 90, qPrintable(QString("ground %1").arg(m.ground.name())));
    QVERIFY2(m.contrast >= minimum, qPrintable(QString("%1 on %2: %3").arg(m.ink.name(), m.ground.name()).arg(m.contrast)));
  }

  // Dialogs opened while dark are dark, and their texts and fields read on them; in the light
  // mode they are light again.
  void dialogsFollowTheDarkMode() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    w.activateWindow();
    QtDialogs dialogs;
    const auto readable = [](QDialog* dialog) {
      const QImage shot = dialog->grab().toImage();
      QVERIFY(QColor(shot.pixel(2, 2)).lightness() < 80);  // a dark ground
      for (QWidget* part : dialog->findChildren<QWidget*>()) {
        if (!part->isVisible() || part->width() < 8) continue;
        if (!qobject_cast<QLabel*>(part) && !qobject_cast<QPushButton*>(part) && !qobject_cast<QLineEdit*>(part)) continue;
        if (auto* label = qobject_cast<QLabel*>(part); label && label->text().isEmpty()) continue;
        const Measured m = Measure(shot, QRect(part->mapTo(dialog, QPoint(0, 0)), part->size()));
        QVERIFY2(m.contrast >= 4.5, qPrintable(QString("%1: %2 on %3 = %4").arg(part->metaObject()->className(), m.ink.name(), m.ground.name()).arg(m.contrast)));
      }
    };
    w.look().setDark(true);
    WhileShown([&] { dialogs.messageBox(QString::fromUtf8("提示"), QString::fromUtf8("已导出 2 篇笔记")); }, readable);
    WhileShown([&] { dialogs.inputBox(QString::fromUtf8("密码"), QString::fromUtf8("输入密码"), "secret", false, 40); }, readable);
    WhileShown([&] { dialogs.openFile(QString::fromUtf8("打开"), "BBG|*.bbg", QDir::tempPath()); },
               [](QDialog* dialog) { QVERIFY(dialog->palette().color(QPalette::Window).lightness() < 80); });
    w.look().setDark(false);
    WhileShown([&] { dialogs.messageBox(QString::fromUtf8("提示"), QString::fromUtf8("完成")); },
               [](QDialog* dialog) { QVERIFY(dialog->palette().color(QPalette::Window).lightness() > 150); });
  }

  // The frame's menu and the reading menu, made once, are dark while the mode is and light
  // again after it; their items read on them.
  void menusFollowTheDarkMode() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    w.activateWindow();
    QMenu* menus[] = {w.skin().PopupMenuExeBookB(), w.readingMenu().menu()};
    for (const bool dark : {true, false, true}) {
      w.look().setDark(dark);
      for (QMenu* menu : menus) {
        menu->popup(w.mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(menu->isVisible());
        const QPalette p = menu->palette();
        QVERIFY2((p.color(QPalette::Window).lightness() < 80) == dark, qPrintable(menu->objectName()));
        QVERIFY(ContrastRatio(ToRgb(p.color(QPalette::WindowText).rgb()), ToRgb(p.color(QPalette::Window).rgb())) >= 4.5);
        menu->hide();
      }
    }
  }

  // The pop-up note's band goes dark with the note and comes back light blue with it.
  void popupCaptionFollowsTheNote() {
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    ClickNode(w, 3);
    QWidget* panel = w.findChild<QWidget*>("PanelMainBLT");
    QVERIFY(panel->isVisible());
    const QColor light = panel->palette().color(QPalette::Window);
    w.look().setDark(true);
    QVERIFY(panel->palette().color(QPalette::Window).lightness() < 90);
    ClickNode(w, 0);
    ClickNode(w, 3);  // shown again while dark
    QVERIFY(panel->palette().color(QPalette::Window).lightness() < 90);
    w.look().setDark(false);
    QCOMPARE(panel->palette().color(QPalette::Window), light);
    QCOMPARE(w.findChild<QWidget*>("LabelCap")->palette().color(QPalette::WindowText).lightness() < 90, true);
  }

  // The book's own icon says whose book it is in either mode; without one, the dark frame
  // brings its own.
  void bookIconStaysOnTheDarkFrame() {
    Reader r;
    auto source = Source();
    source["book.ini"] = "[Book]\nTitle=Iconic\nScheme=skin\n";
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(200, 40, 40));
    source["skin/ExeICO.jpg"] = Encoded(icon, "JPG").toStdString();
    auto& w = r.start(BuildBookBytes(source), {"--no-remember"});
    const QImage own = Picture(w, "ImageICO")->picture().toImage();
    QVERIFY(!own.isNull());
    w.look().setDark(true);
    QCOMPARE(Picture(w, "ImageICO")->picture().toImage(), own);
    w.look().setDark(false);
    QCOMPARE(Picture(w, "ImageICO")->picture().toImage(), own);

    Reader plain;
    auto& p = plain.start(BuildBookBytes(Source()), {"--no-remember"});
    const QImage builtin = Picture(p, "ImageICO")->picture().toImage();
    p.look().setDark(true);
    QVERIFY(Picture(p, "ImageICO")->picture().toImage() != builtin);
  }
};

BRENQUIL_GUI_TEST_MAIN(DarkModeTest)
#include "dark_mode_test.moc"
