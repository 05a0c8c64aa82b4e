// The skinned frame and the look: moving and resizing by the frame, maximising, the menu
// commands, and scheme files saved and loaded through the real window.
#include <QBuffer>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>

#include "archive/archiver.h"
#include "brenquil/settings.h"
#include "richview/rich_view_edit.h"
#include "skin/core/scheme_settings.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "tools/book/archive_writer.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

void Press(QWidget* w, Qt::MouseButton button, Qt::MouseButtons held, bool doubleClick = false) {
  const QPointF local(2, 2);
  QMouseEvent e(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, local, w->mapToGlobal(local),
                button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
  QMouseEvent up(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

std::string Jpeg(QColor colour, QSize size = {6, 4}) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG");
  return bytes.toStdString();
}

}  // namespace

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void movesAndResizesThroughTheWindowManager() {
    Reader r;
    auto& w = r.start();
    for (QWidget* source : std::initializer_list<QWidget*>{w.ImageBottomC, w.ImageTopC, w.LabelTiT, w.ImageICO})
      Press(source, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(r.windowSystem.moves, 4);
    Press(w.LabelTiT, Qt::LeftButton, Qt::LeftButton, /*doubleClick=*/true);  // the second press starts no move
    QCOMPARE(r.windowSystem.moves, 4);
    QCOMPARE(w.SpeedButtonMax->Tag, 1);  // ... and the double-click maximised

    w.SpeedButtonMaxClick();
    const struct {
      QWidget* grip;
      Qt::Edges edges;
    } grips[] = {{w.LabelTOPC, Qt::TopEdge},
                 {w.LabelTOPL, Qt::TopEdge | Qt::LeftEdge},
                 {w.LabelLT, Qt::TopEdge | Qt::LeftEdge},
                 {w.LabelTOPR, Qt::TopEdge | Qt::RightEdge},
                 {w.LabelRT, Qt::TopEdge | Qt::RightEdge},
                 {w.LabelL, Qt::LeftEdge},
                 {w.LabelR, Qt::RightEdge},
                 {w.LabelBottomL, Qt::BottomEdge | Qt::LeftEdge},
                 {w.LabelLB, Qt::BottomEdge | Qt::LeftEdge},
                 {w.LabelBottomC, Qt::BottomEdge},
                 {w.LabelBottomR, Qt::BottomEdge | Qt::RightEdge},
                 {w.LabelRB, Qt::BottomEdge | Qt::RightEdge}};
    for (const auto& g : grips) Press(g.grip, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(r.windowSystem.resizes.size(), std::size(grips));
    for (std::size_t i = 0; i < std::size(grips); ++i) QCOMPARE(r.windowSystem.resizes[i], grips[i].edges);

    // While maximised neither moves nor resizes start.
    w.SpeedButtonMaxClick();
    QCOMPARE(w.SpeedButtonMax->Tag, 1);
    Press(w.ImageBottomC, Qt::LeftButton, Qt::LeftButton);
    Press(w.LabelRB, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(r.windowSystem.moves, 4);
    QCOMPARE(r.windowSystem.resizes.size(), std::size(grips));
  }

  void followsTheMouseWithoutAWindowManager() {
    Reader r;
    r.windowSystem.supportsSystemMove = false;
    auto& w = r.start();
    const QPoint start = w.pos();
    const QPointF local(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, local, w.ImageTopC->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.ImageTopC, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 20), w.ImageTopC->mapToGlobal(local) + QPointF(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.ImageTopC, &move);
    QCOMPARE(w.pos(), start + QPoint(30, 20));
  }

  void maximiseGlyphsAndCursors() {
    Reader r;
    auto& w = r.start();
    QCOMPARE(w.LabelRB->cursor().shape(), Qt::SizeFDiagCursor);
    QCOMPARE(w.LabelBottomL->cursor().shape(), Qt::SizeBDiagCursor);
    w.SpeedButtonMaxClick();
    QCOMPARE(w.SpeedButtonMax->Tag, 1);
    for (QWidget* grip : std::initializer_list<QWidget*>{w.LabelTOPC, w.LabelRB, w.LabelL, w.LabelBottomL})
      QCOMPARE(grip->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(w.SpeedButtonMax->icon().pixmap(16).toImage(), w.ImageList1[1].toImage());
    w.SpeedButtonMaxClick();
    QCOMPARE(w.SpeedButtonMax->Tag, 0);
    QCOMPARE(w.LabelTOPC->cursor().shape(), Qt::SizeVerCursor);
    QCOMPARE(w.SpeedButtonMax->icon().pixmap(16).toImage(), w.ImageList1[3].toImage());
  }

  void rightPressOpensTheMenu() {
    Reader r;
    auto& w = r.start();
    r.windowSystem.cursor = w.mapToGlobal(QPoint(100, 10));
    w.SpeedButtonMaxClick();  // also while maximised
    Press(w.ImageTopC, Qt::RightButton, Qt::RightButton);
    QTRY_VERIFY(w.PopupMenuExeBookB->isVisible());
    QCOMPARE(w.PopupMenuExeBookB->x(), r.windowSystem.cursor.x());  // the screen may push it up
    w.PopupMenuExeBookB->hide();
    Press(w.LabelRB, Qt::RightButton, Qt::RightButton);  // a grip has no menu
    QVERIFY(!w.PopupMenuExeBookB->isVisible());
  }

  void frameLayoutFollowsTheWindow() {
    Reader r;
    r.windowSystem.workArea = {0, 0, 1920, 1040};
    auto& w = r.start();
    w.resize(1280, 700);
    QApplication::processEvents();
    QCOMPARE(w.PanelTop->width(), 1280);
    QCOMPARE(w.SpeedButtonClose->x(), 1252);
    QCOMPARE(w.LabelTOPR->x(), 1230);
    QCOMPARE(w.LabelRT->x(), 1275);
    QCOMPARE(w.LabelBottomC->y(), 36);
    int width = 3000, height = 2000;
    w.FormCanResize(width, height);
    QCOMPARE(QSize(width, height), QSize(1920, 1040));
  }

  void sizeCommands_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("expected");  // -1: unchanged
    QTest::newRow("top 20 is too low") << "ExeTW" << "20" << -1;
    QTest::newRow("top 21") << "ExeTW" << "21" << 21;
    QTest::newRow("bottom 0") << "ExeBW" << "0" << 0;
    QTest::newRow("bottom with blanks") << "ExeBW" << "  35  " << 35;
    QTest::newRow("not a number") << "ExeBW" << "abc" << -1;
    QTest::newRow("negative") << "ExeBW" << "-5" << -1;
    QTest::newRow("left panel") << "ExeLW" << "60" << 60;
    QTest::newRow("top-left picture") << "ExeTLw" << "200" << 200;
    QTest::newRow("right-bottom picture") << "ExeRBw" << "150" << 150;
  }
  void sizeCommands() {
    QFETCH(QString, item);
    QFETCH(QString, answer);
    QFETCH(int, expected);
    Reader r;
    auto& w = r.start();
    auto* menuItem = w.PopupMenuExeBookB->findChild<TMenuItem*>(item);
    QVERIFY(menuItem);
    QWidget* control = item == "ExeTW"    ? static_cast<QWidget*>(w.PanelTop)
                       : item == "ExeBW"  ? static_cast<QWidget*>(w.PanelBottom)
                       : item == "ExeLW"  ? static_cast<QWidget*>(w.PanelLeft)
                       : item == "ExeTLw" ? static_cast<QWidget*>(w.ImageTopL)
                                          : static_cast<QWidget*>(w.ImageRightB);
    const bool isWidth = item == "ExeLW" || item == "ExeTLw";
    const int before = isWidth ? control->width() : control->height();
    r.dialogs.inputAnswers = {answer};
    w.ExeTWClick(menuItem);
    QCOMPARE(isWidth ? control->width() : control->height(), expected < 0 ? before : expected);
    QVERIFY(!r.dialogs.inputs.back().masked);
    QVERIFY(r.dialogs.inputs.back().prompt.startsWith(menuItem->text() + ":"));
    w.ExeTWClick(nullptr);  // not from a menu item: nothing
  }

  void pictureAndBackgroundCommandsThenClearAll() {
    Reader r;
    auto& w = r.start();
    const QString blue = r.writeFile("blue.jpg", Jpeg(Qt::blue));
    const QString png = r.writeFile("pic.png", [] {
      QImage img(5, 5, QImage::Format_RGB32);
      img.fill(Qt::green);
      QByteArray b;
      QBuffer buf(&b);
      buf.open(QIODevice::WriteOnly);
      img.save(&buf, "PNG");
      return b.toStdString();
    }());
    r.dialogs.fileAnswers = {blue, png, blue, blue};
    w.ExeTL->trigger();
    w.ExeTC->trigger();
    w.ExeLisBJ->trigger();
    w.ExeTxtBJ->trigger();
    QCOMPARE(r.dialogs.fileTitles, (QStringList{w.ExeTL->text(), w.ExeTC->text(), w.ExeLisBJ->text(), w.ExeTxtBJ->text()}));
    QCOMPARE(r.dialogs.fileFilters.first(), QString("JPG|*.JPG"));
    QCOMPARE(w.ImageTopL->Hint, blue);
    QCOMPARE(w.ImageTopC->Hint, png);  // the picture loader goes by the extension
    QVERIFY(w.ImageTopC->hasPicture());
    QCOMPARE(w.ExeLisBJ->Hint, blue);
    QCOMPARE(w.ExeTxtBJ->Hint, blue);
    QCOMPARE(w.TxtEdit->GetBackgroundBitmap().size(), QSize(6, 4));
    QCOMPARE(w.TxtEditBLT->GetBackgroundBitmap().size(), QSize(6, 4));

    r.dialogs.fileAnswers = {std::nullopt};  // cancelled: nothing changes
    w.ExeTR->trigger();
    QVERIFY(w.ImageTopR->Hint.isEmpty());

    const int top = w.PanelTop->height();
    w.ClAllTuClick();
    QVERIFY(!w.ImageTopL->hasPicture());
    QVERIFY(!w.ImageICO->hasPicture());
    QVERIFY(w.TxtEdit->GetBackgroundBitmap().isNull());
    QCOMPARE(w.TextBackgroundStream.Size(), 0);
    QCOMPARE(w.ImageTopL->Hint, blue);  // sizes and source paths stay
    QCOMPARE(w.PanelTop->height(), top);
  }

  void schemeRoundTrip() {
    Reader r;
    auto& w = r.start();
    const QString tl = r.writeFile("tl.jpg", Jpeg(Qt::red, {7, 5}));
    const QString bg = r.writeFile("bg.jpg", Jpeg(Qt::yellow, {9, 9}));
    r.dialogs.fileAnswers = {tl, bg};
    w.ExeTL->trigger();
    w.ExeTxtBJ->trigger();
    r.dialogs.inputAnswers = {QString("60")};
    w.ExeTWClick(w.ExeTW);
    r.dialogs.inputAnswers = {QString("  Blue  ")};
    w.ExeSaveFNClick();

    const QStringList saved = QDir(QString::fromStdString(r.folder.path())).entryList({"Face-*.Fce"});
    QCOMPARE(saved.size(), 1);
    QVERIFY(QRegularExpression("^Face-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.Fce$").match(saved.first()).hasMatch());
    const std::string path = r.folder / saved.first().toStdString();
    TArchiver scheme;
    scheme.FileName = path;
    scheme.OpenArchive(static_cast<std::uint16_t>(0));
    QCOMPARE(QString::fromStdString(scheme.GetFileComment()), QString("Blue"));
    QCOMPARE(scheme.Count(), 3);
    QCOMPARE(QString::fromStdString(scheme.Item(0).Name), QString("ExeTL"));
    QCOMPARE(QString::fromStdString(scheme.Item(1).Name), QString("ExeTxtBJ"));
    QCOMPARE(scheme.Item(2).header.externalAttributes, 2u);
    scheme.Password = settings::kSchemePassword;
    std::string st;
    scheme.ExtractToString("[st].txt", st);
    QVERIFY(QString::fromStdString(st).contains("Caption=Blue\r\n"));
    QVERIFY(QString::fromStdString(st).contains("[WindowTu]\r\nExeTL=1\r\nExeTxtBJ=1\r\n"));
    scheme.CloseArchive();

    Reader other;
    auto& w2 = other.start();
    other.dialogs.fileAnswers = {QString::fromStdString(path)};
    w2.ExeOpenFNClick();
    QCOMPARE(w2.PanelTop->height(), 60);
    QCOMPARE(w2.ImageTopL->picture().size(), QSize(7, 5));
    QCOMPARE(w2.TxtEdit->GetBackgroundBitmap().size(), QSize(9, 9));
    QVERIFY(w2.TextBackgroundStream.Size() > 0);
    QVERIFY(other.dialogs.errors.isEmpty());
  }

  void saveCases() {
    Reader r;
    auto& w = r.start();
    const QString tl = r.writeFile("tl.jpg", Jpeg(Qt::red));
    const QString gone = r.writeFile("gone.jpg", Jpeg(Qt::red));
    r.dialogs.fileAnswers = {tl, gone};
    w.ExeTL->trigger();
    w.ExeTR->trigger();
    QFile::remove(gone);  // deleted after it was chosen: skipped at saving time
    r.dialogs.inputAnswers = {QString("One")};
    w.ExeSaveFNClick();
    r.dialogs.inputAnswers = {QString("   ")};  // an empty name ends the command
    w.ExeSaveFNClick();
    const QStringList saved = QDir(QString::fromStdString(r.folder.path())).entryList({"Face-*.Fce"});
    QCOMPARE(saved.size(), 1);
    TArchiver scheme;
    scheme.FileName = r.folder / saved.first().toStdString();
    scheme.OpenArchive(static_cast<std::uint16_t>(0));
    QCOMPARE(scheme.Count(), 2);
    QCOMPARE(QString::fromStdString(scheme.Item(0).Name), QString("ExeTL"));
  }

  void loadCases() {
    // Sizes as read (5 is applied, a non-integer keeps the size); a missing picture member stops
    // after the sizes and the icon.
    const std::string st =
        "[Window]\r\nExeTW=5\r\nExeBW=abc\r\nExeLW=30\r\n\r\n[WindowTu]\r\nExeICO=1\r\nExeTL=1\r\n\r\n";
    const std::string fce = tool::WriteArchive("x", settings::kSchemePassword,
                                               {{"ExeICO", Jpeg(Qt::red, {3, 3}), 32}, {"[st].txt", st, 2}});
    Reader r;
    auto& w = r.start();
    const int bottom = w.PanelBottom->height();
    r.guarded([&] { w.LoadInterfaceScheme(r.writeFile("broken.fce", fce), nullptr); });
    QCOMPARE(w.PanelTop->height(), 5);
    QCOMPARE(w.PanelBottom->height(), bottom);
    QCOMPARE(w.PanelLeft->width(), 30);
    QCOMPARE(w.ImageICO->picture().size(), QSize(3, 3));
    QCOMPARE(r.dialogs.errors.size(), 1);
    QVERIFY(!w.CKuFNTem.Active());

    // No WindowTu: only sizes change. A scheme stream that is no archive changes nothing, silently.
    const std::string sizesOnly = tool::WriteArchive("y", settings::kSchemePassword, {{"[st].txt", "[Window]\r\nExeRW=22\r\n", 2}});
    w.LoadInterfaceScheme(r.writeFile("sizes.fce", sizesOnly), nullptr);
    QCOMPARE(w.PanelRight->width(), 22);
    QCOMPARE(w.ImageICO->picture().size(), QSize(3, 3));
    TMemoryStream junk(std::string("not an archive at all"));
    w.LoadInterfaceScheme(QString(), &junk);
    QCOMPARE(r.dialogs.errors.size(), 1);
  }
};

BRENQUIL_GUI_TEST_MAIN(FrameTest)
#include "frame_test.moc"
