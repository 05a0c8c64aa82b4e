// The skinned frame and the look: moving and resizing by the frame, maximising, the menu
// commands, and scheme files saved and loaded through the real window.
#include <QBuffer>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "archive/archiver.h"
#include "book/toc_model.h"
#include "brenquil/settings.h"
#include "reading/view_look.h"
#include "resources/skin/builtin_skin.h"
#include "richview/rich_view_edit.h"
#include "skin/core/scheme_settings.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "tools/book/archive_writer.h"
#include "ui/picture_decoder.h"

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

// A scheme file that sets the top's height and holds the given pictures; `named` lists the
// pictures its settings name, which may be more than it holds.
std::string Scheme(int top, const std::vector<std::pair<std::string, std::string>>& pictures,
                   std::vector<std::string> named = {}) {
  std::vector<tool::NewMember> members;
  for (const auto& [name, bytes] : pictures) {
    members.push_back({name, bytes, 32});
    if (std::find(named.begin(), named.end(), name) == named.end()) named.push_back(name);
  }
  std::string st = "[Window]\r\nExeTW=" + std::to_string(top) + "\r\n\r\n[WindowTu]\r\n";
  for (const auto& name : named) st += name + "=1\r\n";
  members.push_back({"[st].txt", st + "\r\n", 2});
  return tool::WriteArchive("scheme", settings::kSchemePassword, members);
}

// The frame pictures and the sizes that make the look, by their scheme member and key.
std::vector<std::pair<const char*, QWidget*>> LookParts(TBrenquilExeBook& w) {
  return {{"ExeICO", Picture(w, "ImageICO")},    {"ExeTL", Picture(w, "ImageTopL")},    {"ExeTR", Picture(w, "ImageTopR")},    {"ExeTC", Picture(w, "ImageTopC")},
          {"ExeBL", Picture(w, "ImageBottomL")}, {"ExeBR", Picture(w, "ImageBottomR")}, {"ExeBC", Picture(w, "ImageBottomC")}, {"ExeLT", Picture(w, "ImageLeftT")},
          {"ExeLB", Picture(w, "ImageLeftB")},   {"ExeLC", Picture(w, "ImageLeftC")},   {"ExeRT", Picture(w, "ImageRightT")},  {"ExeRB", Picture(w, "ImageRightB")},
          {"ExeRC", Picture(w, "ImageRightC")},  {"ExeTW", Part(w, "PanelTop")},     {"ExeBW", Part(w, "PanelBottom")},  {"ExeLW", Part(w, "PanelLeft")},
          {"ExeRW", Part(w, "PanelRight")}};
}

// Everything a scheme and the dark frame show: each look part's size and picture, the title's
// colour, the accent, and the close button's glyph.
struct LookShown {
  std::vector<QSize> sizes;
  std::vector<QImage> pictures;
  QColor title, accent;
  QImage closeGlyph;
  bool operator==(const LookShown&) const = default;
};

LookShown Shown(TBrenquilExeBook& w) {
  LookShown look;
  for (const auto& [member, control] : LookParts(w)) {
    look.sizes.push_back(control->size());
    if (auto* picture = qobject_cast<TImage*>(control)) look.pictures.push_back(picture->picture().toImage());
  }
  look.title = Part(w, "LabelTiT")->palette().color(QPalette::WindowText);
  look.accent = w.skin().accentColour();
  look.closeGlyph = Part<TSpeedButton>(w, "SpeedButtonClose")->icon().pixmap(16).toImage();
  return look;
}

QImage BuiltinDark(const char* member) {
  const QByteArray bytes = BuiltinSkinPicture(member, BuiltinLook::Dark);
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())},
                       PictureKind::Jpeg, member);
}

// Saves the look as a scheme named `name`, as the menu's save command does, and returns the
// settings text of the one scheme file it wrote.
std::string SaveSchemeText(Reader& r, TBrenquilExeBook& w, const QString& name) {
  r.dialogs.inputAnswers = {name};
  w.ExeSaveFNClick();
  const QStringList saved = QDir(QString::fromStdString(r.folder.path())).entryList({"Face-*.Fce"});
  if (saved.size() != 1) return "saved " + std::to_string(saved.size()) + " schemes";
  TArchiver file;
  file.FileName = r.folder / saved.first().toStdString();
  file.OpenArchive(static_cast<std::uint16_t>(0));
  file.Password = settings::kSchemePassword;
  std::string st;
  file.ExtractToString("[st].txt", st);
  return st;
}

// The frame shows the built-in dark look: its pictures and sizes, a light title on a dark band.
void VerifyDarkFrame(TBrenquilExeBook& w) {
  const SchemeSettings sizes = ParseSchemeSettings(BuiltinSkinSizes(BuiltinLook::Dark));
  QCOMPARE(Part(w, "PanelTop")->height(), *sizes.sizes[2]);  // ExeTW
  QCOMPARE(Part(w, "PanelLeft")->width(), *sizes.sizes[8]);  // ExeLW
  for (const auto& [member, control] : LookParts(w))
    if (auto* picture = qobject_cast<TImage*>(control))
      QVERIFY2(picture->picture().toImage() == BuiltinDark(member).convertToFormat(picture->picture().toImage().format()),
               member);
  QVERIFY(Part(w, "LabelTiT")->palette().color(QPalette::WindowText).lightness() > 200);
  QVERIFY(w.skin().accentColour().lightness() < 80);
}

}  // namespace

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void movesAndResizesThroughTheWindowManager() {
    Reader r;
    auto& w = r.start();
    for (QWidget* source : std::initializer_list<QWidget*>{Picture(w, "ImageBottomC"), Picture(w, "ImageTopC"), Part<TLabel>(w, "LabelTiT"), Picture(w, "ImageICO")})
      Press(source, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(r.windowSystem.moves, 4);
    Press(Part<TLabel>(w, "LabelTiT"), Qt::LeftButton, Qt::LeftButton, /*doubleClick=*/true);  // the second press starts no move
    QCOMPARE(r.windowSystem.moves, 4);
    QCOMPARE(Part<TSpeedButton>(w, "SpeedButtonMax")->Tag, 1);  // ... and the double-click maximised

    w.SpeedButtonMaxClick();
    const struct {
      QWidget* grip;
      Qt::Edges edges;
    } grips[] = {{Part<TLabel>(w, "LabelTOPC"), Qt::TopEdge},
                 {Part<TLabel>(w, "LabelTOPL"), Qt::TopEdge | Qt::LeftEdge},
                 {Part<TLabel>(w, "LabelLT"), Qt::TopEdge | Qt::LeftEdge},
                 {Part<TLabel>(w, "LabelTOPR"), Qt::TopEdge | Qt::RightEdge},
                 {Part<TLabel>(w, "LabelRT"), Qt::TopEdge | Qt::RightEdge},
                 {Part<TLabel>(w, "LabelL"), Qt::LeftEdge},
                 {Part<TLabel>(w, "LabelR"), Qt::RightEdge},
                 {Part<TLabel>(w, "LabelBottomL"), Qt::BottomEdge | Qt::LeftEdge},
                 {Part<TLabel>(w, "LabelLB"), Qt::BottomEdge | Qt::LeftEdge},
                 {Part<TLabel>(w, "LabelBottomC"), Qt::BottomEdge},
                 {Part<TLabel>(w, "LabelBottomR"), Qt::BottomEdge | Qt::RightEdge},
                 {Part<TLabel>(w, "LabelRB"), Qt::BottomEdge | Qt::RightEdge}};
    for (const auto& g : grips) Press(g.grip, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(r.windowSystem.resizes.size(), std::size(grips));
    for (std::size_t i = 0; i < std::size(grips); ++i) QCOMPARE(r.windowSystem.resizes[i], grips[i].edges);

    // While maximised neither moves nor resizes start.
    w.SpeedButtonMaxClick();
    QCOMPARE(Part<TSpeedButton>(w, "SpeedButtonMax")->Tag, 1);
    Press(Picture(w, "ImageBottomC"), Qt::LeftButton, Qt::LeftButton);
    Press(Part<TLabel>(w, "LabelRB"), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(r.windowSystem.moves, 4);
    QCOMPARE(r.windowSystem.resizes.size(), std::size(grips));
  }

  // Without a window manager the window follows the mouse itself, within the work area like
  // every other change of its size; the window manager is told the same limit.
  void followsTheMouseWithoutAWindowManager_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("expected");  // from the start at 0,0, 1280 x 720 on a 1400 x 900 work area
    QTest::newRow("move") << "ImageTopC" << QPoint(30, 20) << QRect(30, 20, 1280, 720);
    QTest::newRow("resize") << "LabelRB" << QPoint(-100, -50) << QRect(0, 0, 1180, 670);
    QTest::newRow("resize beyond the work area") << "LabelRB" << QPoint(5000, 5000) << QRect(0, 0, 1400, 900);
    QTest::newRow("top left beyond the work area, bottom right stays")
        << "LabelTOPL" << QPoint(-5000, -5000) << QRect(-120, -180, 1400, 900);
  }
  void followsTheMouseWithoutAWindowManager() {
    QFETCH(QString, control);
    QFETCH(QPoint, drag);
    QFETCH(QRect, expected);
    Reader r;
    r.windowSystem.workArea = {0, 0, 1400, 900};
    r.windowSystem.supportsSystemMove = false;
    auto& w = r.start();
    QCOMPARE(w.maximumSize(), QSize(1400, 900));
    const QRect start = w.geometry();
    QCOMPARE(start.size(), QSize(1280, 720));
    auto* source = w.findChild<QWidget*>(control);
    QVERIFY(source);
    const QPointF local(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, local, source->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(source, &press);
    QMouseEvent move(QEvent::MouseMove, local + drag, source->mapToGlobal(local) + drag, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    QCOMPARE(w.geometry(), expected.translated(start.topLeft()));
  }

  void maximiseGlyphsAndCursors() {
    Reader r;
    auto& w = r.start();
    QCOMPARE(Part<TLabel>(w, "LabelRB")->cursor().shape(), Qt::SizeFDiagCursor);
    QCOMPARE(Part<TLabel>(w, "LabelBottomL")->cursor().shape(), Qt::SizeBDiagCursor);
    w.SpeedButtonMaxClick();
    QCOMPARE(Part<TSpeedButton>(w, "SpeedButtonMax")->Tag, 1);
    for (QWidget* grip : std::initializer_list<QWidget*>{Part<TLabel>(w, "LabelTOPC"), Part<TLabel>(w, "LabelRB"), Part<TLabel>(w, "LabelL"), Part<TLabel>(w, "LabelBottomL")})
      QCOMPARE(grip->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(Part<TSpeedButton>(w, "SpeedButtonMax")->icon().pixmap(16).toImage(), w.ImageList1[1].toImage());
    w.SpeedButtonMaxClick();
    QCOMPARE(Part<TSpeedButton>(w, "SpeedButtonMax")->Tag, 0);
    QCOMPARE(Part<TLabel>(w, "LabelTOPC")->cursor().shape(), Qt::SizeVerCursor);
    QCOMPARE(Part<TSpeedButton>(w, "SpeedButtonMax")->icon().pixmap(16).toImage(), w.ImageList1[3].toImage());
  }

  void rightPressOpensTheMenu() {
    Reader r;
    auto& w = r.start();
    r.windowSystem.cursor = w.mapToGlobal(QPoint(100, 10));
    w.SpeedButtonMaxClick();  // also while maximised
    Press(Picture(w, "ImageTopC"), Qt::RightButton, Qt::RightButton);
    QTRY_VERIFY(w.skin().PopupMenuExeBookB()->isVisible());
    QCOMPARE(w.skin().PopupMenuExeBookB()->x(), r.windowSystem.cursor.x());  // the screen may push it up
    w.skin().PopupMenuExeBookB()->hide();
    Press(Part<TLabel>(w, "LabelRB"), Qt::RightButton, Qt::RightButton);  // a grip has no menu
    QVERIFY(!w.skin().PopupMenuExeBookB()->isVisible());
  }

  void frameLayoutFollowsTheWindow() {
    Reader r;
    r.windowSystem.workArea = {0, 0, 1920, 1040};
    auto& w = r.start();
    r.dialogs.inputAnswers = {QString("41")};  // the bottom height the figures below are for
    w.ExeTWClick(MenuItem(w, "ExeBW"));
    w.resize(1280, 700);
    QApplication::processEvents();
    QCOMPARE(Part(w, "PanelTop")->width(), 1280);
    QCOMPARE(Part(w, "SpeedButtonClose")->x(), 1252);
    QCOMPARE(Part<TLabel>(w, "LabelTOPR")->x(), 1230);
    QCOMPARE(Part<TLabel>(w, "LabelRT")->x(), 1275);
    QCOMPARE(Part<TLabel>(w, "LabelBottomC")->y(), 36);
    int width = 3000, height = 2000;
    w.FormCanResize(width, height);
    QCOMPARE(QSize(width, height), QSize(1920, 1040));
  }

  // The menu is made from the frame's parts: every item, in the reader's order, with its caption.
  void menuItemsInOrder() {
    Reader r;
    auto& w = r.start();
    const std::pair<const char*, const char*> expected[] = {
        {"ExeIco", "改变图标"},           {"LodWC", ""},
        {"ExeTL", "改变上侧左图"},         {"ExeTC", "改变上侧中图"},
        {"ExeTR", "改变上侧右图"},         {"ExeTLw", "设置上侧左图宽度"},
        {"ExeTRw", "设置上侧右图宽度"},   {"ExeTW", "设置上侧整体高度"},
        {"MM1", ""},                       {"ExeBL", "改变下侧左图"},
        {"ExeBC", "改变下侧中图"},         {"ExeBR", "改变下侧右图"},
        {"ExeBLw", "设置下侧左图宽度"},   {"ExeBRw", "设置下侧右图宽度"},
        {"ExeBW", "设置下侧整体高度"},     {"N6", ""},
        {"ExeLT", "改变左侧上图"},         {"ExeLC", "改变左侧中图"},
        {"ExeLB", "改变左侧下图"},         {"ExeLTw", "设置左侧上图高度"},
        {"ExeLBw", "设置左侧下图高度"},   {"ExeLW", "设置左侧整体宽度"},
        {"N10", ""},                       {"ExeRT", "改变右侧上图"},
        {"ExeRC", "改变右侧中图"},         {"ExeRB", "改变右侧下图"},
        {"ExeRTw", "设置右侧上图高度"},   {"ExeRBw", "设置右侧下图高度"},
        {"ExeRW", "设置右侧整体宽度"},     {"N5", ""},
        {"ExeLisBJ", "改变列表背景图"},   {"ExeTxtBJ", "改变正文背景图"},
        {"N3", ""},                        {"ClAllTu", "清除所有图"},
        {"ExeOpenFN", "打开界面方案..."}, {"ExeSaveFN", "保存此界面方案"},
        {"N4", ""},                        {"OPBBG", "打开笔记库BBG"},
        // Search and reading items follow the window's own.
        {"N-search", ""},                  {"ExeFind", "查找…\tCtrl+F"},
        {"ExeFilterTree", "筛选目录…\tCtrl+Shift+F"}, {"", "阅读"},
    };
    const QList<QAction*> actions = w.skin().PopupMenuExeBookB()->actions();
    QCOMPARE(actions.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
      const auto& [name, caption] = expected[i];
      QCOMPARE(actions[i]->objectName(), QString(name));
      QCOMPARE(actions[i]->text(), QString::fromUtf8(caption));
      QCOMPARE(actions[i]->isSeparator(), *caption == 0);
    }
  }

  // Every size key and picture member of a scheme reaches its own control, and saving reads each
  // size back from there.
  void everySchemeKeyAndMemberReachesItsPart() {
    const struct {
      const char* key;
      const char* control;
      bool width;
    } sizes[] = {{"ExeTLw", "ImageTopL", true},    {"ExeTRw", "ImageTopR", true},    {"ExeTW", "PanelTop", false},
                 {"ExeBLw", "ImageBottomL", true}, {"ExeBRw", "ImageBottomR", true}, {"ExeBW", "PanelBottom", false},
                 {"ExeLTw", "ImageLeftT", false},  {"ExeLBw", "ImageLeftB", false},  {"ExeLW", "PanelLeft", true},
                 {"ExeRTw", "ImageRightT", false}, {"ExeRBw", "ImageRightB", false}, {"ExeRW", "PanelRight", true}};
    const std::pair<const char*, const char*> pictures[] = {
        {"ExeICO", "ImageICO"},     {"ExeTL", "ImageTopL"},     {"ExeTR", "ImageTopR"},   {"ExeTC", "ImageTopC"},
        {"ExeBL", "ImageBottomL"},  {"ExeBR", "ImageBottomR"},  {"ExeBC", "ImageBottomC"}, {"ExeLT", "ImageLeftT"},
        {"ExeLB", "ImageLeftB"},    {"ExeLC", "ImageLeftC"},    {"ExeRT", "ImageRightT"}, {"ExeRB", "ImageRightB"},
        {"ExeRC", "ImageRightC"}};
    std::string st = "[Window]\r\n";
    for (std::size_t i = 0; i < std::size(sizes); ++i) st += std::string(sizes[i].key) + "=" + std::to_string(30 + i) + "\r\n";
    st += "[WindowTu]\r\n";
    std::vector<tool::NewMember> members;
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
      members.push_back({pictures[i].first, Jpeg(Qt::red, {int(i) + 1, 2}), 32});
      st += std::string(pictures[i].first) + "=1\r\n";
    }
    members.push_back({"[st].txt", st, 2});
    Reader r;
    auto& w = r.start();
    w.LoadInterfaceScheme(r.writeFile("all.fce", tool::WriteArchive("all", settings::kSchemePassword, members)), nullptr);
    QVERIFY(r.dialogs.errors.isEmpty());
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const QWidget* control = Part(w, sizes[i].control);
      QVERIFY2((sizes[i].width ? control->width() : control->height()) == int(30 + i), sizes[i].key);
    }
    for (std::size_t i = 0; i < std::size(pictures); ++i)
      QVERIFY2(Picture(w, pictures[i].second)->picture().size() == QSize(int(i) + 1, 2), pictures[i].first);

    const std::string written = SaveSchemeText(r, w, "All");
    for (std::size_t i = 0; i < std::size(sizes); ++i)
      QVERIFY2(written.find(std::string(sizes[i].key) + "=" + std::to_string(30 + i) + "\r\n") != std::string::npos,
               sizes[i].key);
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
    auto* menuItem = w.skin().PopupMenuExeBookB()->findChild<TMenuItem*>(item);
    QVERIFY(menuItem);
    QWidget* control = item == "ExeTW"    ? static_cast<QWidget*>(Part(w, "PanelTop"))
                       : item == "ExeBW"  ? static_cast<QWidget*>(Part(w, "PanelBottom"))
                       : item == "ExeLW"  ? static_cast<QWidget*>(Part(w, "PanelLeft"))
                       : item == "ExeTLw" ? static_cast<QWidget*>(Picture(w, "ImageTopL"))
                                          : static_cast<QWidget*>(Picture(w, "ImageRightB"));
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
    MenuItem(w, "ExeTL")->trigger();
    MenuItem(w, "ExeTC")->trigger();
    MenuItem(w, "ExeLisBJ")->trigger();
    MenuItem(w, "ExeTxtBJ")->trigger();
    QCOMPARE(r.dialogs.fileTitles, (QStringList{MenuItem(w, "ExeTL")->text(), MenuItem(w, "ExeTC")->text(), MenuItem(w, "ExeLisBJ")->text(), MenuItem(w, "ExeTxtBJ")->text()}));
    QCOMPARE(r.dialogs.fileFilters.first(), QString("JPG|*.JPG"));
    QCOMPARE(Picture(w, "ImageTopL")->Hint, blue);
    QCOMPARE(Picture(w, "ImageTopC")->Hint, png);  // the picture loader goes by the extension
    QVERIFY(Picture(w, "ImageTopC")->hasPicture());
    QCOMPARE(MenuItem(w, "ExeLisBJ")->Hint, blue);
    QCOMPARE(MenuItem(w, "ExeTxtBJ")->Hint, blue);
    QCOMPARE(w.notes().TxtEdit()->GetBackgroundBitmap().size(), QSize(6, 4));
    QCOMPARE(w.notes().TxtEditBLT()->GetBackgroundBitmap().size(), QSize(6, 4));

    r.dialogs.fileAnswers = {std::nullopt};  // cancelled: nothing changes
    MenuItem(w, "ExeTR")->trigger();
    QVERIFY(Picture(w, "ImageTopR")->Hint.isEmpty());

    const int top = Part(w, "PanelTop")->height();
    w.ClAllTuClick();
    QVERIFY(!Picture(w, "ImageTopL")->hasPicture());
    QVERIFY(!Picture(w, "ImageICO")->hasPicture());
    QVERIFY(w.notes().TxtEdit()->GetBackgroundBitmap().isNull());
    QVERIFY(w.skin().TextBackgroundStream().DataString().empty());
    QCOMPARE(Picture(w, "ImageTopL")->Hint, blue);  // sizes and source paths stay
    QCOMPARE(Part(w, "PanelTop")->height(), top);
  }

  void schemeRoundTrip() {
    Reader r;
    auto& w = r.start();
    const QString tl = r.writeFile("tl.jpg", Jpeg(Qt::red, {7, 5}));
    const QString bg = r.writeFile("bg.jpg", Jpeg(Qt::yellow, {9, 9}));
    r.dialogs.fileAnswers = {tl, bg};
    MenuItem(w, "ExeTL")->trigger();
    MenuItem(w, "ExeTxtBJ")->trigger();
    r.dialogs.inputAnswers = {QString("60")};
    w.ExeTWClick(MenuItem(w, "ExeTW"));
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
    QCOMPARE(other.dialogs.fileTitles, QStringList{QString::fromUtf8("打开界面方案...")});
    QCOMPARE(other.dialogs.fileFilters, QStringList{"Fce|*.fce"});
    QCOMPARE(other.dialogs.fileFolders, QStringList{QString::fromStdString(other.folder.path())});
    QCOMPARE(Part(w2, "PanelTop")->height(), 60);
    QCOMPARE(Picture(w2, "ImageTopL")->picture().size(), QSize(7, 5));
    QCOMPARE(w2.notes().TxtEdit()->GetBackgroundBitmap().size(), QSize(9, 9));
    QVERIFY(!w2.skin().TextBackgroundStream().DataString().empty());
    QVERIFY(other.dialogs.errors.isEmpty());
  }

  void saveCases() {
    Reader r;
    auto& w = r.start();
    const QString tl = r.writeFile("tl.jpg", Jpeg(Qt::red));
    const QString gone = r.writeFile("gone.jpg", Jpeg(Qt::red));
    r.dialogs.fileAnswers = {tl, gone};
    MenuItem(w, "ExeTL")->trigger();
    MenuItem(w, "ExeTR")->trigger();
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
    const int bottom = Part(w, "PanelBottom")->height();
    r.guarded([&] { w.LoadInterfaceScheme(r.writeFile("broken.fce", fce), nullptr); });
    QCOMPARE(Part(w, "PanelTop")->height(), 5);
    QCOMPARE(Part(w, "PanelBottom")->height(), bottom);
    QCOMPARE(Part(w, "PanelLeft")->width(), 30);
    QCOMPARE(Picture(w, "ImageICO")->picture().size(), QSize(3, 3));
    QCOMPARE(r.dialogs.errors.size(), 1);
    QVERIFY(!w.skin().CKuFNTem().Active());

    // No WindowTu: only sizes change. A scheme stream that is no archive changes nothing, silently.
    const std::string sizesOnly = tool::WriteArchive("y", settings::kSchemePassword, {{"[st].txt", "[Window]\r\nExeRW=22\r\n", 2}});
    w.LoadInterfaceScheme(r.writeFile("sizes.fce", sizesOnly), nullptr);
    QCOMPARE(Part(w, "PanelRight")->width(), 22);
    QCOMPARE(Picture(w, "ImageICO")->picture().size(), QSize(3, 3));
    TMemoryStream junk(std::string("not an archive at all"));
    w.LoadInterfaceScheme(QString(), &junk);
    QCOMPARE(r.dialogs.errors.size(), 1);
  }

  // Plain mode loads the default scheme at start; a damaged one, or a program file that cannot
  // be read, is reported and the reader starts with what was applied.
  void defaultSchemeAtStart_data() {
    QTest::addColumn<QByteArray>("scheme");  // the default scheme's bytes; empty: no file
    QTest::addColumn<bool>("programReadable");
    QTest::addColumn<bool>("applied");  // the scheme's top height and icon
    QTest::addColumn<QString>("error");  // what the message shown starts with; empty: none
    const std::string icon = Jpeg(Qt::red, {3, 3});
    const QByteArray sound = QByteArray::fromStdString(Scheme(60, {{"ExeICO", icon}}));
    QTest::newRow("none") << QByteArray() << true << false << "";
    QTest::newRow("sound") << sound << true << true << "";
    QTest::newRow("junk") << QByteArray("not an archive at all") << true << false << "Invalid archive file.";
    QTest::newRow("lacking a member it names")
        << QByteArray::fromStdString(Scheme(60, {{"ExeICO", icon}}, {"ExeICO", "ExeTL"})) << true << true
        << "CKuFNTem: File \"ExeTL\" not found";
    QTest::newRow("program file unreadable") << sound << false << false << "Cannot open file \"";
  }
  void defaultSchemeAtStart() {
    QFETCH(QByteArray, scheme);
    QFETCH(bool, programReadable);
    QFETCH(bool, applied);
    QFETCH(QString, error);
    Reader r;
    if (!scheme.isEmpty()) r.writeFile("Face001.Fce", scheme.toStdString());
    StartupInfo startup = r.startupFor();
    if (!programReadable) startup.programPath += "-gone";
    auto& w = r.startWith(startup);

    QVERIFY(w.isVisible());
    QCOMPARE(r.dialogs.errors.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) QVERIFY2(r.dialogs.errors.first().startsWith(error), qPrintable(r.dialogs.errors.first()));
    QCOMPARE(Part(w, "PanelTop")->height() == 60, applied);
    QCOMPARE(Picture(w, "ImageICO")->picture().size() == QSize(3, 3), applied);
    QVERIFY(!w.skin().CKuFNTem().Active());
    // ... and goes on: a library opens and shows its first note.
    w.DropFiles({r.writeFile("book.bbg", BuildBookBytes(SampleBookSource()))});
    QCOMPARE(NoteText(w).left(10), QString("First note"));
  }

  // A book without a scheme of its own looks like the plain reader with the default scheme
  // that the build made: the window is built with that scheme's frame.
  void everyModeStartsFromTheDefaultLook() {
    Reader plain;
    QVERIFY(QFile::copy(BRENQUIL_DEFAULT_SCHEME_FILE, QString::fromStdString(plain.folder / "Face001.Fce")));
    auto& p = plain.start();
    Reader bound;
    auto& b = bound.start(BuildBookBytes(SampleBookSource()));
    QVERIFY(b.bookMode());
    QVERIFY(plain.dialogs.errors.isEmpty());
    const auto plainParts = LookParts(p);
    const auto boundParts = LookParts(b);
    for (std::size_t i = 0; i < plainParts.size(); ++i) {
      const char* part = plainParts[i].first;
      QCOMPARE(boundParts[i].second->size(), plainParts[i].second->size());
      if (auto* picture = qobject_cast<TImage*>(plainParts[i].second)) {
        QVERIFY2(picture->hasPicture(), part);
        QVERIFY2(static_cast<TImage*>(boundParts[i].second)->picture().toImage() == picture->picture().toImage(), part);
      }
    }
  }

  // A ".fce" file named on the command line or dropped clears every picture, then loads; a drop
  // ends at the first ".fce".
  void schemeFromTheCommandLineOrADrop_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("command line") << false;
    QTest::newRow("dropped") << true;
  }
  void schemeFromTheCommandLineOrADrop() {
    QFETCH(bool, dropped);
    Reader r;
    const QString look = r.writeFile("Look.FCE", Scheme(60, {{"ExeTL", Jpeg(Qt::red, {7, 5})}}));
    const QString later = r.writeFile("later.fce", Scheme(70, {}));
    const QString text = r.writeFile("notes.txt", "x");
    auto& w = dropped ? r.start() : r.start({}, {look});
    QVERIFY(Picture(w, "ImageTopR")->hasPicture() == dropped);  // built in, until a scheme clears it
    if (dropped) w.DropFiles({text, look, later});
    QCOMPARE(Part(w, "PanelTop")->height(), 60);
    QCOMPARE(Picture(w, "ImageTopL")->picture().size(), QSize(7, 5));
    QVERIFY(!Picture(w, "ImageTopR")->hasPicture());
    QVERIFY(!Picture(w, "ImageICO")->hasPicture());
    QVERIFY(r.dialogs.errors.isEmpty());
  }

  // A note display lets events run while it reads the note's archive. A scheme that arrives then
  // is read with the frame's own archive and applied at once, and the note is still shown to its
  // end; a dropped file waits for the note, since a dropped library would replace the book under
  // it.
  void schemeArrivingWhileANoteIsShown_data() {
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("waits");
    QTest::newRow("dropped scheme") << 0 << true;
    QTest::newRow("dropped library with its own scheme") << 1 << true;
    QTest::newRow("a book's scheme") << 2 << false;
    QTest::newRow("open-scheme command") << 3 << false;
  }
  void schemeArrivingWhileANoteIsShown() {
    QFETCH(int, road);
    QFETCH(bool, waits);
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    const std::string fce = Scheme(60, {{"ExeTL", Jpeg(Qt::red, {7, 5})}});
    const QString fcePath = r.writeFile("drop.fce", fce);
    auto skinned = SampleBookSource();
    skinned["book.ini"] = "[Book]\nTitle=Skinned\nScheme=skin\n";
    skinned["skin/sizes.ini"] = "[Window]\nExeTW=60\n";
    skinned["skin/ExeTL.jpg"] = Jpeg(Qt::red, {7, 5});
    const QString library = r.writeFile("skinned.bbg", BuildBookBytes(skinned));

    bool duringDisplay = false, appliedDuringDisplay = false;
    QTimer::singleShot(0, &w, [&] {
      duringDisplay = w.notes().NoteLoading();
      if (road == 0) w.DropFiles({fcePath});
      if (road == 1) w.DropFiles({library});
      if (road == 2) {
        TMemoryStream scheme(fce);  // gone before the display ends
        w.LoadInterfaceScheme(QString(), &scheme);
      }
      if (road == 3) {
        r.dialogs.fileAnswers = {fcePath};
        MenuItem(w, "ExeOpenFN")->trigger();
      }
      appliedDuringDisplay = Part(w, "PanelTop")->height() == 60;
    });
    r.guarded([&] { ClickNode(w, 1); });
    QVERIFY(duringDisplay);
    QCOMPARE(appliedDuringDisplay, !waits);
    QVERIFY(r.dialogs.errors.isEmpty());
    QCOMPARE(NoteText(w).left(10), QString("Child text"));  // the display went to its end
    QTRY_COMPARE(Part(w, "PanelTop")->height(), 60);
    QCOMPARE(Picture(w, "ImageTopL")->picture().size(), QSize(7, 5));
    QVERIFY(!w.skin().CKuFNTem().Active());
    QVERIFY(!w.notes().CKuFNTem().Active());
    if (road == 1) QCOMPARE(w.applicationTitle(), QString("Skinned"));
  }

  // The dark reading mode covers whatever scheme the window shows with the built-in dark frame,
  // and gives exactly that scheme back.
  void darkFrameCoversTheSchemeAndGivesItBack_data() {
    QTest::addColumn<int>("scheme");
    QTest::newRow("the default scheme") << 0;
    QTest::newRow("a book's own scheme") << 1;
    QTest::newRow("a scheme the reader loaded") << 2;
  }
  void darkFrameCoversTheSchemeAndGivesItBack() {
    QFETCH(int, scheme);
    Reader r;
    auto skinned = SampleBookSource();
    skinned["book.ini"] = "[Book]\nTitle=Skinned\nScheme=skin\n";
    skinned["skin/sizes.ini"] = "[Window]\nExeTW=60\nExeLW=30\n";
    skinned["skin/ExeTC.jpg"] = Jpeg(Qt::red, {7, 5});
    auto& w = r.start(BuildBookBytes(scheme == 1 ? skinned : SampleBookSource()));
    if (scheme == 2) {
      r.dialogs.fileAnswers = {r.writeFile("mine.fce", Scheme(60, {{"ExeTC", Jpeg(Qt::red, {7, 5})}}))};
      w.ExeOpenFNClick();
      // A switch of the whole look lays the frame out at once; a scheme waits for a resize.
      w.resize(w.width() - 1, w.height());
    }
    if (scheme != 0) QCOMPARE(Part(w, "PanelTop")->height(), 60);
    const LookShown before = Shown(w);
    int accentSignals = 0;
    connect(&w.skin(), &SkinFrame::accentChanged, this, [&] { ++accentSignals; });

    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.skin().dark());
    VerifyDarkFrame(w);
    QVERIFY(accentSignals > 0);  // the search bar follows the dark frame
    const QImage darkGlyph = Part<TSpeedButton>(w, "SpeedButtonClose")->icon().pixmap(16).toImage();
    QVERIFY(darkGlyph != before.closeGlyph);

    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!w.skin().dark());
    QVERIFY(Shown(w) == before);
  }

  // While dark: a scheme that arrives is what comes back; a picture or size the reader sets shows
  // at once and stays; clear-all clears the scheme beneath; saving saves the scheme beneath.
  void lookChangesWhileDark() {
    Reader r;
    auto& w = r.start(BuildBookBytes(SampleBookSource()));
    w.look().setDark(true);
    r.dialogs.fileAnswers = {r.writeFile("mine.fce", Scheme(60, {{"ExeTC", Jpeg(Qt::red, {7, 5})}}))};
    w.ExeOpenFNClick();
    VerifyDarkFrame(w);

    r.dialogs.fileAnswers = {r.writeFile("tl.jpg", Jpeg(Qt::blue, {9, 3}))};
    MenuItem(w, "ExeTL")->trigger();
    r.dialogs.inputAnswers = {QString("30")};
    w.ExeTWClick(MenuItem(w, "ExeLW"));
    QCOMPARE(Picture(w, "ImageTopL")->picture().size(), QSize(9, 3));
    QCOMPARE(Part(w, "PanelLeft")->width(), 30);
    QCOMPARE(Part(w, "PanelTop")->height(), 49);  // still the dark frame's

    const std::string st = SaveSchemeText(r, w, "Mine");
    QVERIFY(QString::fromStdString(st).contains("ExeTW=60\r\n"));
    QVERIFY(QString::fromStdString(st).contains("ExeLW=30\r\n"));
    QVERIFY(QString::fromStdString(st).contains("[WindowTu]\r\nExeTL=1\r\n"));

    w.look().setDark(false);
    QCOMPARE(Part(w, "PanelTop")->height(), 60);
    QCOMPARE(Part(w, "PanelLeft")->width(), 30);
    QCOMPARE(Picture(w, "ImageTopC")->picture().size(), QSize(7, 5));
    QCOMPARE(Picture(w, "ImageTopL")->picture().size(), QSize(9, 3));

    w.look().setDark(true);
    w.ClAllTuClick();
    VerifyDarkFrame(w);
    w.look().setDark(false);
    QVERIFY(!Picture(w, "ImageTopC")->hasPicture());
    QVERIFY(!Picture(w, "ImageICO")->hasPicture());
  }

  // Back and forward in the frame: shown while a book is open, each enabled while there is a
  // place to go, beside the icon on the title's line in any top height; light on the dark frame.
  void backAndForwardButtons() {
    Reader r;
    auto& plain = r.start();
    auto* back = Part<TSpeedButton>(plain, "SpeedButtonBack");
    QVERIFY(back && !back->isVisible());
    QVERIFY(!Part(plain, "SpeedButtonForward")->isVisible());
    plain.DropFiles({r.writeFile("book.bbg", BuildBookBytes(SampleBookSource()))});
    auto* forward = Part<TSpeedButton>(plain, "SpeedButtonForward");
    QVERIFY(back->isVisible() && forward->isVisible());
    QCOMPARE(back->toolTip(), QString::fromUtf8("后退 (Alt+←)"));
    QCOMPARE(forward->toolTip(), QString::fromUtf8("前进 (Alt+→)"));

    const auto node = [&] { return plain.book().tocModel()->nodeOf(plain.book().ListTree()->currentIndex()); };
    const struct {
      TSpeedButton* click;  // null: a click on the tree's entry 1
      int node;
      bool back, forward;
    } steps[] = {{nullptr, 1, true, false}, {back, 0, false, true}, {forward, 1, true, false}, {back, 0, false, true}};
    QCOMPARE(node(), 0);
    QVERIFY(!back->isEnabled() && !forward->isEnabled());
    for (const auto& step : steps) {
      if (step.click) QTest::mouseClick(step.click, Qt::LeftButton);
      else ClickNode(plain, 1);
      QCOMPARE(node(), step.node);
      QCOMPARE(back->isEnabled(), step.back);
      QCOMPARE(forward->isEnabled(), step.forward);
    }

    const QImage light = back->icon().pixmap(16).toImage();
    plain.look().setDark(true);
    QVERIFY(back->icon().pixmap(16).toImage() != light);
    plain.look().setDark(false);
    QCOMPARE(back->icon().pixmap(16).toImage(), light);

    for (int top : {49, 30, 21, 100}) {
      r.dialogs.inputAnswers = {QString::number(top)};
      plain.ExeTWClick(MenuItem(plain, "ExeTW"));
      plain.resize(plain.width() - 1, plain.height());
      QApplication::processEvents();
      const QRect icon = Picture(plain, "ImageICO")->geometry(), title = Part(plain, "LabelTiT")->geometry();
      QVERIFY2(back->x() > icon.right() && forward->x() > back->geometry().right(), qPrintable(QString::number(top)));
      QVERIFY2(forward->geometry().right() < title.left(), qPrintable(QString::number(top)));
      QVERIFY2(QRect(0, 0, plain.width(), top).contains(forward->geometry()), qPrintable(QString::number(top)));
      QCOMPARE(back->y(), forward->y());
    }
  }

  // A book's own look covers the window's; the next book without one gives the window's own
  // look back (the built-in look, or a scheme the reader opened), in the dark mode too, and a
  // second book with a scheme starts from the window's look, not the first book's.
  void aBookWithoutASchemeGetsTheWindowsOwnLookBack() {
    const auto book = [](const std::string& scheme) {
      std::map<std::string, std::string> files = {{"toc.txt", "A = a.md\n"}, {"a.md", "A note.\n"}};
      files["book.ini"] = "[Book]\nTitle=Look\n" + std::string(scheme.empty() ? "" : "Scheme=look.fce\n");
      if (!scheme.empty()) files["look.fce"] = scheme;
      return BuildBookBytes(files);
    };
    const struct {
      const char* name;
      bool ownScheme;  // the reader opened a scheme file before the books
      bool dark;
    } rows[] = {
        {"the built-in look", false, false},
        {"a scheme the reader opened", true, false},
        {"the built-in look, dark", false, true},
    };
    for (const auto& row : rows) {
      Reader r;
      auto& w = r.start();
      if (row.ownScheme) {
        w.LoadInterfaceScheme(r.writeFile("own.fce", Scheme(60, {{"ExeTC", Jpeg(Qt::darkGreen)}})), nullptr);
        w.resize(w.size() + QSize(1, 0));  // a scheme is laid out at the next resize
      }
      if (row.dark) w.look().setDark(true);
      w.look().setDark(false);
      const LookShown own = Shown(w);
      if (row.dark) w.look().setDark(true);
      const QString red = r.writeFile("red.bbg", book(Scheme(90, {{"ExeTC", Jpeg(Qt::red)}, {"ExeBC", Jpeg(Qt::red)}})));
      const QString blue = r.writeFile("blue.bbg", book(Scheme(70, {{"ExeTC", Jpeg(Qt::blue)}})));
      const QString none = r.writeFile("none.bbg", book({}));

      w.OpenLibraryFile(red);
      w.look().setDark(false);
      const LookShown redLook = Shown(w);
      QVERIFY2(!(redLook == own), row.name);
      if (row.dark) w.look().setDark(true);
      w.OpenLibraryFile(none);
      w.look().setDark(false);
      QVERIFY2(Shown(w) == own, row.name);
      // The bottom picture the red book brought is not left under the blue book's scheme.
      w.OpenLibraryFile(red);
      w.OpenLibraryFile(blue);
      QVERIFY2(Shown(w).pictures[6] == own.pictures[6], row.name);  // ImageBottomC
      w.OpenLibraryFile(none);
      QVERIFY2(Shown(w) == own, row.name);
    }
  }
};

BRENQUIL_GUI_TEST_MAIN(FrameTest)
#include "frame_test.moc"
