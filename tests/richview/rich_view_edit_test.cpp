// The note view under the offscreen platform: selection by items, checkpoints and scrolling,
// jumps and mouse-up reports, embedded controls, background, and the view settings.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "richview/core/rvf.h"
#include "richview/core/txt_style.h"

using namespace brenquil;

// Registers BackgroundStyle with Qt's meta-type system so it can be a QTest data column and be
// read back with QFETCH in backgroundTilesAndScrolls.
Q_DECLARE_METATYPE(brenquil::BackgroundStyle)

namespace {

// Builds a square PNG in memory through a QBuffer. Rows 0 to size/2 - 1 are `top` and the rest are
// `bottom`, so for size 8, rows 0–3 are top and rows 4–7 are bottom. The background test relies on
// exactly this split when it samples y 1, 5 and 9.
std::vector<std::uint8_t> Png(QColor top, QColor bottom, int size) {
  QImage image(size, size, QImage::Format_RGB32);
  // Fills the whole image with the bottom colour first; the loop below then paints over only the
  // upper half.
  image.fill(bottom);
  for (int y = 0; y < size / 2; ++y)
    for (int x = 0; x < size; ++x) image.setPixelColor(x, y, top);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Two 1×1 frames, black then white, looping.
std::vector<std::uint8_t> AnimatedGif() {
  const char bytes[] =
      "GIF89a\x01\x00\x01\x00\x80\x00\x00" "\x00\x00\x00\xff\xff\xff"
      "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
      "\x21\xf9\x04\x00\x0a\x00\x00\x00" "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00" "\x02\x02\x44\x01\x00"
      "\x21\xf9\x04\x00\x0a\x00\x00\x00" "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00" "\x02\x02\x4c\x01\x00"
      "\x3b";
  // sizeof counts the literal's terminating NUL, so subtracting 1 drops it. Using sizeof instead
  // of strlen also keeps the embedded zero bytes.
  return std::vector<std::uint8_t>(bytes, bytes + sizeof(bytes) - 1);
}

// Makes a text item in the given style; `starts` marks it as the first item of a new paragraph.
Item Text(const std::string& text, int style, bool starts = false) {
  Item it;
  it.text = text;
  it.textStyle = style;
  it.startsParagraph = starts;
  return it;
}

// 0 heading (checkpoint "top"), 1 text, 2 jump, 3 "abcdefghij", 4 picture, 5 button,
// 6 check box, 7 "a😀b", then filler paragraphs and 48 "far" (checkpoint "far").
Document Sample() {
  Document doc;
  doc.styles = TxtStyle();
  Item title = Text("Title", kTextHeading, true);
  title.checkpoint = Checkpoint{"top", "Top"};
  doc.items.push_back(title);
  doc.items.push_back(Text("Para one ", kTextNormal, true));
  Item jump = Text("link", kTextJump);
  jump.tag = "@06$Hi";
  jump.hint = "says hi";
  doc.items.push_back(jump);
  doc.items.push_back(Text("abcdefghij", kTextNormal, true));
  Item pic;
  pic.kind = ItemKind::Picture;
  pic.picture = Png(Qt::red, Qt::blue, 24);
  pic.tag = "@06$Hello";
  doc.items.push_back(pic);
  Item button;
  button.kind = ItemKind::Button;
  button.text = "Press";
  button.tag = "@06$Button";
  button.startsParagraph = true;
  doc.items.push_back(button);
  Item box;
  box.kind = ItemKind::CheckBox;
  box.text = "Tick";
  box.tag = "1";
  box.checked = true;
  doc.items.push_back(box);
  // Item 7 has a character that takes several UTF-8 bytes; the selection test picks it with
  // offsets 1 to 2, so offsets count characters, not bytes.
  doc.items.push_back(Text("a\xF0\x9F\x98\x80" "b", kTextNormal, true));
  // The 40 fillers take items 8 to 47, which puts "far" at item 48, the number
  // checkpointsAndScrolling expects. Changing this count moves that checkpoint.
  for (int i = 0; i < 40; ++i) doc.items.push_back(Text("filler line " + std::to_string(i), kTextNormal, true));
  Item far = Text("far", kTextNormal, true);
  far.checkpoint = Checkpoint{"far", "Far"};
  doc.items.push_back(far);
  // The 40 trailing items leave enough content below "far" for ScrollTo to bring it to the very
  // top of the view.
  for (int i = 0; i < 40; ++i) doc.items.push_back(Text("more " + std::to_string(i), kTextNormal, true));
  return doc;
}

// Serialises with WriteRvf and wraps the bytes in a QByteArray, the form LoadRVF takes.
QByteArray Rvf(const Document& doc) {
  const auto bytes = WriteRvf(doc);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Makes a paragraph-starting normal text item; the comma expression sets the list style, level,
// number and paragraph style in one statement.
Item ListItem(const std::string& text, int listStyle, int level, int number = 0, int paraStyle = kParaLeft) {
  Item it = Text(text, kTextNormal, true);
  it.listStyle = listStyle, it.listLevel = level, it.listNumber = number, it.paraStyle = paraStyle;
  return it;
}

// A heading, then bullets (list style 0) and numbers (list style 1: level 0 numbers, level 1
// bullets), with Chinese and Latin text; the last item is long enough to wrap.
Document ListSample() {
  Document doc;
  doc.styles = TxtStyle();
  ListStyle numbers{"Numbers", {ListLevel{ListKind::Decimal, "", "Arial", 24, 0}, ListLevel{}}};
  // Level 1 is default-constructed above, so its indents are set here.
  numbers.levels[1].leftIndent = 48, numbers.levels[1].markerIndent = 24;
  doc.styles.listStyles.push_back(numbers);
  doc.items.push_back(Text("\xE6\xA0\x87\xE9\xA2\x98 Heading", kTextHeading, true));  // 标题
  doc.items.push_back(ListItem("\xE7\xAC\xAC\xE4\xB8\x80 first", 0, 0));                   // 第一
  doc.items.push_back(ListItem("\xE7\xAC\xAC\xE4\xBA\x8C second", 0, 0));                  // 第二
  doc.items.push_back(ListItem("third", 0, 0));
  doc.items.push_back(ListItem("\xE4\xB8\x80 one", 1, 0, 1));  // 一
  doc.items.push_back(ListItem("nested", 1, 1));
  doc.items.push_back(ListItem("\xE4\xBA\x8C two", 1, 0, 2));  // 二
  doc.items.push_back(ListItem("counts on", 1, 0));
  std::string longText;
  // Twelve repetitions make item 8 long enough to wrap at the 400 px width set in init. That gives
  // listMarkers a second line to check the hanging indent against.
  for (int i = 0; i < 12; ++i) longText += "\xE9\x95\xBF long words ";  // 长
  // The explicit number 10 is expected back as the marker "10.". Item 7 gives no number and is
  // expected to show "3.", continuing from item 6's 2.
  doc.items.push_back(ListItem(longText, 1, 0, 10, kParaLeftIndent));
  return doc;
}

// A point inside item `itemNo`, a few pixels right of its start.
QPoint PointIn(RichViewEdit& view, int itemNo) {
  // Collapses the selection to the start of the item to get its caret rectangle. The point 4 px
  // right of the caret, at the caret's vertical centre, lands inside the item as long as its first
  // glyph is at least that wide.
  view.SetSelectionBounds(itemNo, 0, itemNo, 0);
  const QRect caret = view.cursorRect();
  return QPoint(caret.left() + 4, caret.center().y());
}

}  // namespace

// Each test slot gets a fresh view from init and loses it in cleanup, so no state carries over
// from one test to the next.
class RichViewEditTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<RichViewEdit> view_;

  // Loads the document, then calls Format to lay it out. A failing QVERIFY here returns from load
  // only, but the failure is still recorded for the running test.
  void load(const Document& doc) {
    QVERIFY(view_->LoadRVF(Rvf(doc)));
    view_->Format();
  }

 private slots:
  void init() {
    // The view is sized, shown and exposed before the sample is loaded, so layout, hit testing and
    // grabs work on a real 400×300 viewport.
    view_ = std::make_unique<RichViewEdit>();
    view_->resize(400, 300);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    load(Sample());
  }
  void cleanup() { view_.reset(); }

  // Each row gives the bounds passed to SetSelectionBounds, the text expected, and the bounds
  // expected back. The read-back differs from the input only where an offset is clamped (99
  // becomes the item length 10) or the bounds run backwards (the start is put first).
  void selectionByItems_data() {
    QTest::addColumn<QList<int>>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("readBack");
    QTest::newRow("(3,0)-(3,7)") << QList<int>{3, 0, 3, 7} << "abcdefg" << QList<int>{3, 0, 3, 7};
    QTest::newRow("whole item") << QList<int>{3, 0, 3, 10} << "abcdefghij" << QList<int>{3, 0, 3, 10};
    QTest::newRow("across items") << QList<int>{1, 5, 2, 2} << "one li" << QList<int>{1, 5, 2, 2};
    // Offset 9 is the full length of "Para one ", and it reads back as (1,9), not as the start of
    // item 2.
    QTest::newRow("end of one item is not the next") << QList<int>{1, 0, 1, 9} << "Para one " << QList<int>{1, 0, 1, 9};
    // The paragraph break between item 2 and item 3 shows up in the selected text as "\n".
    QTest::newRow("across paragraphs") << QList<int>{2, 2, 3, 3} << "nk\nabc" << QList<int>{2, 2, 3, 3};
    QTest::newRow("offsets count characters") << QList<int>{7, 1, 7, 2} << QString::fromUtf8("\xF0\x9F\x98\x80")
                                              << QList<int>{7, 1, 7, 2};
    QTest::newRow("offset clamped to item") << QList<int>{3, 8, 3, 99} << "ij" << QList<int>{3, 8, 3, 10};
    QTest::newRow("backwards") << QList<int>{3, 7, 3, 0} << "abcdefg" << QList<int>{3, 0, 3, 7};
    QTest::newRow("caret") << QList<int>{3, 4, 3, 4} << "" << QList<int>{3, 4, 3, 4};
  }
  void selectionByItems() {
    QFETCH(QList<int>, bounds);
    QFETCH(QString, text);
    QFETCH(QList<int>, readBack);
    view_->SetSelectionBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
    QCOMPARE(view_->GetSelText(), text);
    int a = 0, b = 0, c = 0, d = 0;
    view_->GetSelectionBounds(a, b, c, d);
    QCOMPARE((QList<int>{a, b, c, d}), readBack);
  }

  void currentItemLineAndControl() {
    view_->SetSelectionBounds(3, 4, 3, 4);
    QCOMPARE(view_->GetCurrentItemNo(), 3);
    // The selection was a caret inside item 3, so the current line is that item's whole paragraph.
    view_->SelectCurrentLine();
    QCOMPARE(view_->GetSelText(), QString("abcdefghij"));
    QWidget* box = view_->GetItemControl(6);
    QVERIFY(box);
    QVERIFY(view_->SelectControl(box));
    QCOMPARE(view_->GetCurrentItemNo(), 6);
    QCOMPARE(view_->GetCurrentTag(), QString("1"));
    // A widget that is not any item's control is refused.
    QVERIFY(!view_->SelectControl(view_.get()));
    QCOMPARE(view_->GetItemStyle(4), kStylePicture);
    QCOMPARE(view_->GetItemStyle(2), int(kTextJump));
    // An item number out of range gives an empty tag rather than throwing.
    QCOMPARE(view_->GetItemTag(99999), QString());
  }

  void checkpointsAndScrolling() {
    QCOMPARE(view_->GetCheckpointCount(), 2);
    QStringList tags;
    // The walk ends when GetNextCheckpoint returns a negative number.
    for (int cp = view_->GetFirstCheckpoint(); cp >= 0; cp = view_->GetNextCheckpoint(cp))
      tags << view_->GetCheckpointTag(cp);
    QCOMPARE(tags, (QStringList{"top", "far"}));
    const int cp = view_->FindCheckpointByTag("far");
    // Checkpoint numbers are 0-based in document order, so "far", the second checkpoint, is 1.
    QCOMPARE(cp, 1);
    QCOMPARE(view_->GetCheckpointName(cp), QString("Far"));
    QCOMPARE(view_->GetCheckpointItemNo(cp), 48);
    QCOMPARE(view_->GetCheckpointByNo(1), cp);
    const int y = view_->GetCheckpointY(cp);
    QVERIFY(y > view_->GetCheckpointYByNo(0));
    view_->ScrollTo(y);
    // The scroll position comes out exactly equal to y only because the trailing items leave
    // enough content below.
    QCOMPARE(view_->GetVScrollPos(), y);
    // The checkpoint's item is now at the top of the view.
    QCOMPARE(view_->GetItemAt(QPoint(8, 2)), 48);
    QCOMPARE(view_->FindCheckpointByTag("nowhere"), -1);
    // A negative checkpoint number throws std::out_of_range instead of returning a sentinel value.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, view_->GetCheckpointY(-1));
  }

  void jumpClickReportsIdAndTag() {
    // The Jump signal's first argument is a jump id. Item 2 is the sample's first jump, so its id
    // is 0.
    QSignalSpy jumps(view_.get(), &RichViewEdit::Jump);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, PointIn(*view_, 2));
    QCOMPARE(jumps.count(), 1);
    const int id = jumps.at(0).at(0).toInt();
    QCOMPARE(id, 0);
    QCOMPARE(view_->GetItemTag(view_->GetJumpPointItemNo(id)), QString("@06$Hi"));
    // Plain text and the right button are no jumps.
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, PointIn(*view_, 3));
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, PointIn(*view_, 2));
    QCOMPARE(jumps.count(), 1);
  }

  // RVMouseUp carries the button first and the item number second; the rows cover the picture with
  // both buttons and plain text.
  void mouseUpReportsTheItem_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("picture, left") << 4 << Qt::LeftButton;
    QTest::newRow("picture, right") << 4 << Qt::RightButton;
    QTest::newRow("text") << 3 << Qt::LeftButton;
  }
  void mouseUpReportsTheItem() {
    QFETCH(int, item);
    QFETCH(Qt::MouseButton, button);
    QSignalSpy ups(view_.get(), &RichViewEdit::RVMouseUp);
    QTest::mouseClick(view_->viewport(), button, {}, PointIn(*view_, item));
    QCOMPARE(ups.count(), 1);
    QCOMPARE(ups.at(0).at(0).value<Qt::MouseButton>(), button);
    QCOMPARE(ups.at(0).at(1).toInt(), item);
  }

  void mouseUpOutsideItemsReportsNone() {
    QSignalSpy ups(view_.get(), &RichViewEdit::RVMouseUp);
    // This point is near the top-right corner, where the short title line leaves no item, so the
    // item number reported is -1.
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, QPoint(view_->viewport()->width() - 4, 4));
    QCOMPARE(ups.count(), 1);
    QCOMPARE(ups.at(0).at(1).toInt(), -1);
  }

  // Uses a separate view that is never shown or formatted. ControlAction fires during LoadRVF
  // itself, once for each control item in document order: the button at item 5, then the check box
  // at item 6.
  void controlActionPerControlOnLoad() {
    RichViewEdit view;
    QSignalSpy actions(&view, &RichViewEdit::ControlAction);
    QVERIFY(view.LoadRVF(Rvf(Sample())));
    QCOMPARE(actions.count(), 2);
    auto* button = actions.at(0).at(0).value<QWidget*>();
    auto* box = actions.at(1).at(0).value<QWidget*>();
    QCOMPARE(ControlClassName(button), QString("TButton"));
    QCOMPARE(ControlClassName(box), QString("TCheckBox"));
    // The second argument of ControlAction is the control's item number.
    QCOMPARE(actions.at(1).at(1).toInt(), 6);
    QVERIFY(qobject_cast<TCheckBox*>(box)->isChecked());
    QCOMPARE(view.GetItemTag(ControlItemNo(button)), QString("@06$Button"));
  }

  void controlsMoveWithTheText() {
    QWidget* button = view_->GetItemControl(5);
    QVERIFY(button && button->isVisible());
    const QPoint before = button->pos();
    // The button covers the room its item takes in the text.
    QCOMPARE(view_->GetItemAt(button->geometry().center()), 5);
    view_->ScrollTo(30);
    // Scrolling by 30 moves the control up by exactly the scroll position.
    QCOMPARE(button->pos(), before - QPoint(0, view_->GetVScrollPos()));
    // Narrower: the text wraps further down and the button follows its item.
    view_->resize(70, 300);
    QApplication::processEvents();
    QVERIFY(button->pos() != before - QPoint(0, view_->GetVScrollPos()));
    QCOMPARE(view_->GetItemAt(button->geometry().center()), 5);
  }

  void malformedDocumentLeavesTheViewEmpty() {
    QSignalSpy actions(view_.get(), &RichViewEdit::ControlAction);
    // The bytes carry a valid magic followed by a cut-off header. Although init loaded the sample,
    // the failed load leaves no items, no controls, no text and no control signals.
    QVERIFY(!view_->LoadRVF(QByteArray("BRVF\x01\x00", 6)));
    QCOMPARE(view_->ItemCount(), 0);
    QCOMPARE(view_->GetItemControl(5), nullptr);
    QCOMPARE(view_->document()->toPlainText(), QString());
    QCOMPARE(actions.count(), 0);
  }

  void damagedPictureStillLoads() {
    Document doc = Sample();
    // The picture passes the PNG signature check but has nothing decodable after it. It still
    // loads as a picture item, and the text before it stays selectable.
    doc.items[4].picture = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
    load(doc);
    QCOMPARE(view_->ItemCount(), static_cast<int>(doc.items.size()));
    QCOMPARE(view_->GetItemStyle(4), kStylePicture);
    view_->SetSelectionBounds(3, 0, 3, 7);
    QCOMPARE(view_->GetSelText(), QString("abcdefg"));
  }

  void backgroundTilesAndScrolls_data() {
    QTest::addColumn<BackgroundStyle>("style");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("tiled, scrolling") << BackgroundStyle::TiledScrolling << true;
    QTest::newRow("tiled, fixed") << BackgroundStyle::Tiled << false;
  }
  void backgroundTilesAndScrolls() {
    QFETCH(BackgroundStyle, style);
    QFETCH(bool, scrolls);
    // With an 8 px tile, rows 0–3 are red, 4–7 blue, and 8–11 red again from the next tile.
    const auto png = Png(Qt::red, Qt::blue, 8);
    view_->SetBackgroundBitmap(QPixmap::fromImage(QImage::fromData(png.data(), static_cast<int>(png.size()))));
    view_->SetBackgroundStyle(style);
    view_->setFrameShape(QFrame::NoFrame);
    // Grabs the viewport again on every call, so each sample reflects the current scroll position.
    auto pixel = [&](int x, int y) { return view_->viewport()->grab().toImage().pixelColor(x, y); };
    // The left margin has no text: pixels there show the background.
    QCOMPARE(pixel(1, 1), QColor(Qt::red));
    QCOMPARE(pixel(1, 5), QColor(Qt::blue));
    QCOMPARE(pixel(1, 9), QColor(Qt::red));  // the next tile
    view_->ScrollTo(4);
    QCOMPARE(view_->GetVScrollPos(), 4);
    // After scrolling by 4: with TiledScrolling the tile moves with the text, so y 1 shows tile
    // row 5 (blue); with Tiled it stays put, so y 1 still shows row 1 (red).
    QCOMPARE(pixel(1, 1), scrolls ? QColor(Qt::blue) : QColor(Qt::red));
  }

  void documentBackgroundReplacesTheBitmap() {
    // A 4×4 bitmap set beforehand must give way to the document's own 6×6 picture when the
    // document loads.
    view_->SetBackgroundBitmap(QPixmap(4, 4));
    Document doc = Sample();
    doc.background.picture = Png(Qt::green, Qt::green, 6);
    doc.background.style = BackgroundStyle::Tiled;
    load(doc);
    QCOMPARE(view_->GetBackgroundBitmap().size(), QSize(6, 6));
    QCOMPARE(view_->GetBackgroundStyle(), BackgroundStyle::Tiled);
    // A document without a picture of its own keeps the bitmap.
    load(Sample());
    QCOMPARE(view_->GetBackgroundBitmap().size(), QSize(6, 6));
  }

  void rightClickClearsAndDoubleClickSelectsAWord() {
    // p lies in item 1, "Para one ". The right click clears the selection made on item 3, and the
    // double click at p selects the word under it, "Para".
    const QPoint p = PointIn(*view_, 1);
    view_->SetSelectionBounds(3, 0, 3, 5);
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, p);
    QCOMPARE(view_->GetSelText(), QString());
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(view_->GetSelText(), QString("Para"));
  }

  void copyPutsTextHtmlAndPicture() {
    // The selection runs from the start of item 3 to offset 1 of item 4, the picture, so the
    // clipboard gets text, HTML and the 24×24 image.
    view_->SetSelectionBounds(3, 0, 4, 1);
    view_->copy();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QVERIFY(mime->text().startsWith("abcdefghij"));
    QVERIFY(mime->hasHtml());
    QVERIFY(mime->hasImage());
    QCOMPARE(qvariant_cast<QImage>(mime->imageData()).size(), QSize(24, 24));
  }

  void wheelScrollsFiveLines() {
    const int line = QFontMetrics(view_->document()->defaultFont()).lineSpacing();
    // One notch is an angle delta of 120; a negative y means scrolling down, which moves the view
    // five lines of the default font.
    QWheelEvent wheel(QPointF(50, 50), view_->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &wheel);
    QCOMPARE(view_->GetVScrollPos(), 5 * line);
  }

  void hoverColoursTheJump() {
    const QPoint p = PointIn(*view_, 2);
    view_->SetSelectionBounds(0, 0, 0, 0);
    // Block 1 is "Para one link". "Para one " has 9 characters, so the position 10 characters into
    // the block falls inside "link", and the char format read there is that of "link".
    const int pos = view_->document()->findBlockByNumber(1).position() + 10;  // inside "link"
    auto colourAt = [&] {
      QTextCursor c(view_->document());
      c.setPosition(pos);
      return c.charFormat().foreground().color();
    };
    // The jump's resting colour is (0, 0, 0x80); hovering turns it red with a pointing-hand
    // cursor, and moving onto item 3 restores it.
    QCOMPARE(colourAt(), QColor(0, 0, 0x80));
    const QPoint off = PointIn(*view_, 3);
    auto move = [&](QPoint to) {
      QMouseEvent e(QEvent::MouseMove, QPointF(to), view_->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view_->viewport(), &e);
    };
    move(p);
    QCOMPARE(colourAt(), QColor(Qt::red));
    QCOMPARE(view_->viewport()->cursor().shape(), Qt::PointingHandCursor);
    move(off);
    QCOMPARE(colourAt(), QColor(0, 0, 0x80));
  }

  void hintsAreToolTips() {
    // A tooltip help event over the jump shows its hint. QTRY_COMPARE polls because the tooltip
    // may not show at once.
    QHelpEvent help(QEvent::ToolTip, PointIn(*view_, 2), view_->viewport()->mapToGlobal(PointIn(*view_, 2)));
    QApplication::sendEvent(view_->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), QString("says hi"));
  }

  // A page break is drawn as a dashed line across the view in its colour; a checkpoint is a
  // place to jump to and leaves no mark at all.
  void marksAreDrawn_data() {
    QTest::addColumn<bool>("pageBreak");
    QTest::newRow("checkpoint") << false;
    QTest::newRow("page break") << true;
  }
  void marksAreDrawn() {
    QFETCH(bool, pageBreak);
    Document doc;
    doc.styles = TxtStyle();
    // Distinct mark colours on a white background let a page-break line be found by colour alone.
    doc.styles.checkpointColor = Color::rgb(0x00FF00);
    doc.styles.pageBreakColor = Color::rgb(0xFF00FF);
    doc.background.color = Color::rgb(0xFFFFFF);
    for (int i = 0; i < 4; ++i) doc.items.push_back(Text("line", kTextNormal, true));
    view_->setFrameShape(QFrame::NoFrame);
    load(doc);
    // An image of the view with no marks, for comparison with the second load.
    const QImage plain = view_->viewport()->grab().toImage();
    if (pageBreak) doc.items[2].pageBreakBefore = true;
    else doc.items[2].checkpoint = Checkpoint{"c", "c"};
    load(doc);
    const QImage shot = view_->viewport()->grab().toImage();
    if (!pageBreak) {
      QCOMPARE(view_->GetCheckpointCount(), 1);
      // The checkpoint leaves the rendered pixels identical to the plain image.
      QCOMPARE(shot, plain);
      return;
    }
    int rows = 0;
    for (int y = 0; y < shot.height(); ++y) {
      int hits = 0;
      for (int x = 0; x < shot.width(); ++x) hits += shot.pixelColor(x, y) == QColor(0xFF, 0x00, 0xFF);
      // Counts the rows more than a quarter filled with the page-break colour. Exactly one such
      // row means a single line, one pixel high, across the view.
      rows += hits > shot.width() / 4;  // a line across the view, not a stray pixel
    }
    QCOMPARE(rows, 1);
  }

  // A list paragraph starts with its marker, in the size of its own text (not of the paragraph
  // before it) and on the baseline of its first line, whatever faces the line needs; numbers
  // are the document's, and the text hangs: the first line's text starts where the others do.
  void listMarkers_data() {
    // Each row gives an item of ListSample and the marker text expected before it.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("marker");
    QTest::newRow("first bullet, after a heading") << 1 << QString::fromUtf8("\xE2\x80\xA2");
    QTest::newRow("second bullet") << 2 << QString::fromUtf8("\xE2\x80\xA2");
    QTest::newRow("bullet, Latin only") << 3 << QString::fromUtf8("\xE2\x80\xA2");
    QTest::newRow("number, Chinese") << 4 << "1.";
    QTest::newRow("nested bullet") << 5 << QString::fromUtf8("\xE2\x80\xA2");
    QTest::newRow("number after a nested list") << 6 << "2.";
    QTest::newRow("number the document left out") << 7 << "3.";
    QTest::newRow("number of a wrapped paragraph") << 8 << "10.";
  }
  void listMarkers() {
    QFETCH(int, item);
    QFETCH(QString, marker);
    load(ListSample());
    view_->ScrollTo(0);
    view_->SetSelectionBounds(item, 0, item, 0);
    // With the caret at the item's start, this position sits after the marker and its tab within
    // the same block.
    const int textPos = view_->textCursor().position();
    const QTextBlock block = view_->document()->findBlock(textPos);
    QCOMPARE(block.text().section(u'\t', 0, 0), marker);
    QCOMPARE(textPos - block.position(), marker.size() + 1);  // the item starts after marker and tab

    QTextCursor at(block);
    // charFormat returns the format of the character before the position, so block start + 1 reads
    // the marker's first character and textPos + 1 reads the item's first.
    at.setPosition(block.position() + 1);
    const double markerSize = at.charFormat().fontPointSize();
    at.setPosition(textPos + 1);
    QCOMPARE(markerSize, at.charFormat().fontPointSize());

    const QTextLayout* layout = block.layout();
    const QTextLine first = layout->lineAt(0);
    QCOMPARE(layout->lineForTextPosition(textPos - block.position()).lineNumber(), 0);
    // Returns the baseline y of the first glyph at `from` on the first line, or -1 when there is
    // no glyph, so the comparison fails instead of indexing an empty list.
    const auto baselineOf = [&first](int from) {
      const QList<QGlyphRun> runs = first.glyphRuns(from, 1);
      return runs.isEmpty() || runs[0].positions().isEmpty() ? -1.0 : runs[0].positions()[0].y();
    };
    QCOMPARE(baselineOf(0), first.y() + first.ascent());
    QCOMPARE(baselineOf(textPos - block.position()), first.y() + first.ascent());

    const qreal markerX = first.cursorToX(0);
    const qreal textX = first.cursorToX(textPos - block.position());
    QVERIFY(textX > markerX);
    // Only the wrapped item 8 has a second line. That line must start where the first line's text
    // starts, 24 px right of the marker.
    if (layout->lineCount() > 1) {
      QCOMPARE(textX, layout->lineAt(1).x());
      QCOMPARE(textX - markerX, 24.0);
    }
    // The marker is no item: nothing is under it, and a selection from it starts at the item.
    const QRectF box = view_->document()->documentLayout()->blockBoundingRect(block);
    // A point 2 px into the marker at the first line's middle height, in document coordinates;
    // after ScrollTo(0) these match the viewport's.
    const QPoint onMarker = (box.topLeft() + QPointF(markerX + 2, first.y() + first.height() / 2)).toPoint();
    QCOMPARE(view_->GetItemAt(onMarker), -1);
    QTextCursor fromMarker(view_->document());
    fromMarker.setPosition(block.position());
    // The selection is anchored at the block start, on the marker, and ends two characters into
    // the item. It reads back as offsets 0 to 2 of the item, because the marker is no item.
    fromMarker.setPosition(textPos + 2, QTextCursor::KeepAnchor);
    view_->setTextCursor(fromMarker);
    int startItem, startOffset, endItem, endOffset;
    view_->GetSelectionBounds(startItem, startOffset, endItem, endOffset);
    QCOMPARE((QList<int>{startItem, startOffset, endItem, endOffset}), (QList<int>{item, 0, item, 2}));
  }

  void animatedGifStartsAfterFormat() {
    // A local view that is never shown. Animations start on Format, not on LoadRVF, and Clear
    // stops them.
    RichViewEdit view;
    Document doc;
    doc.styles = TxtStyle();
    Item gif;
    gif.kind = ItemKind::Picture;
    gif.picture = AnimatedGif();
    gif.startsParagraph = true;
    doc.items.push_back(gif);
    QVERIFY(view.LoadRVF(Rvf(doc)));
    QCOMPARE(view.RunningAnimationCount(), 0);
    view.Format();
    QCOMPARE(view.RunningAnimationCount(), 1);
    view.Clear();
    QCOMPARE(view.RunningAnimationCount(), 0);
  }
};

QTEST_MAIN(RichViewEditTest)
#include "rich_view_edit_test.moc"
