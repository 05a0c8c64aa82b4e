/*
 * Paints the program's pictures with QPainter at run time: DrawImageList makes fifteen 16 by 16
 * pixmaps, DrawStepGlyphs two arrows, and DrawLogo a 150 by 16 word mark. Each small picture
 * starts in picture(), which makes a transparent pixmap, turns on antialiasing and runs a drawing
 * lambda. Shared helpers draw a window outline, a page, a closed or open book, a leaf and a red
 * letter tag, and several entries combine one shape with a tag.
 */
#include "app/image_list.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace brenquil {
namespace {

const QColor kInk(40, 52, 74);
const QColor kPaper(250, 250, 244);
const QColor kCover(46, 104, 160);
const QColor kLeaf(60, 150, 80);

QPixmap blank() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  return p;
}

// With antialiasing off, a 1 pixel pen draws the rectangle one pixel wider and taller than r. The
// filled bar is therefore r.width() + 1 wide, so it spans the outline exactly and forms a
// two-pixel strip along the top.
void window(QPainter& g, QRect r) {
  g.setPen(QPen(kInk, 1));
  g.setBrush(Qt::white);
  g.drawRect(r);
  g.fillRect(r.left(), r.top(), r.width() + 1, 2, kInk);
}

void page(QPainter& g) {
  QPainterPath path;
  // Half-pixel coordinates put a 1 pixel antialiased pen on pixel centres, so the outline stays
  // sharp. The path cuts off the top right corner between x 10.5 and 13.5.
  path.moveTo(3.5, 1.5);
  path.lineTo(10.5, 1.5);
  path.lineTo(13.5, 4.5);
  path.lineTo(13.5, 14.5);
  path.lineTo(3.5, 14.5);
  path.closeSubpath();
  g.setPen(QPen(kInk, 1));
  g.setBrush(kPaper);
  g.drawPath(path);
  g.setPen(QPen(QColor(150, 160, 175), 1));
  for (int y = 6; y <= 12; y += 2) g.drawLine(5, y, 11, y);
}

void closedBook(QPainter& g) {
  g.setPen(QPen(kInk, 1));
  g.setBrush(kCover);
  g.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
  g.fillRect(4, 2, 2, 12, kCover.darker(130));
  g.fillRect(11, 3, 2, 10, kPaper);
}

void openBook(QPainter& g) {
  g.setPen(QPen(kInk, 1));
  g.setBrush(kPaper);
  QPainterPath left, right;
  left.moveTo(8, 4);
  left.cubicTo(6, 2.5, 3, 2.5, 0.5, 3.5);
  left.lineTo(0.5, 13.5);
  left.cubicTo(3, 12.5, 6, 12.5, 8, 14);
  left.closeSubpath();
  right.moveTo(8, 4);
  right.cubicTo(10, 2.5, 13, 2.5, 15.5, 3.5);
  right.lineTo(15.5, 13.5);
  right.cubicTo(13, 12.5, 10, 12.5, 8, 14);
  right.closeSubpath();
  g.drawPath(left);
  g.drawPath(right);
}

void leaf(QPainter& g) {
  QPainterPath path;
  path.moveTo(3, 13);
  path.cubicTo(2, 6, 7, 2, 14, 2);
  path.cubicTo(14, 9, 10, 14, 3, 13);
  g.setPen(QPen(kLeaf.darker(140), 1));
  g.setBrush(kLeaf);
  g.drawPath(path);
}

// A small letter mark in the lower right corner.
void mark(QPainter& g, const QString& letters) {
  QFont f("DejaVu Sans");
  f.setPixelSize(7);
  f.setBold(true);
  g.setFont(f);
  // The tag is 4 pixels per letter plus 3, covering rows 9 to 15 and flush with the right edge.
  // One letter gives a 7 pixel tag starting at x 9; two letters give an 11 pixel tag starting at x
  // 5.
  const QRect r(16 - 4 * static_cast<int>(letters.size()) - 3, 9, 4 * static_cast<int>(letters.size()) + 3, 7);
  g.fillRect(r, QColor(200, 40, 40));
  g.setPen(Qt::white);
  g.drawText(r, Qt::AlignCenter, letters);
}

// Every small picture goes through here, so each gets the same transparent 16 by 16 start with
// antialiasing on. Entries 1 and 3 turn antialiasing off inside their lambdas for crisp window
// outlines.
template <typename Draw>
QPixmap picture(Draw draw) {
  QPixmap p = blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  draw(g);
  return p;
}

}  // namespace

// Entries are identified only by their position. Entries 7, 10 and 11 add a tag to the leaf, and
// 12 to 14 add one to the closed book, with the letters F, T or TF.
std::array<QPixmap, 15> DrawImageList() {
  std::array<QPixmap, 15> list;
  list[0] = picture([](QPainter& g) { g.fillRect(4, 11, 8, 2, kInk); });
  list[1] = picture([](QPainter& g) {
    g.setRenderHint(QPainter::Antialiasing, false);
    window(g, {5, 2, 8, 7});
    window(g, {2, 6, 8, 7});
  });
  list[2] = picture([](QPainter& g) {
    g.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(4, 4), QPointF(12, 12));
    g.drawLine(QPointF(12, 4), QPointF(4, 12));
  });
  list[3] = picture([](QPainter& g) {
    g.setRenderHint(QPainter::Antialiasing, false);
    window(g, {3, 3, 10, 9});
  });
  list[4] = picture([](QPainter& g) { page(g); });
  list[5] = picture([](QPainter& g) { openBook(g); });
  list[6] = picture([](QPainter& g) { closedBook(g); });
  list[7] = picture([](QPainter& g) { leaf(g); mark(g, "F"); });
  list[8] = picture([](QPainter& g) {
    g.setPen(QPen(kInk, 1.6));
    g.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the
    // ellipse, from 0 to 180 degrees.
    g.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    g.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
    g.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
    g.setPen(QPen(QColor(120, 90, 20), 1));
    g.setBrush(QColor(226, 176, 48));
    g.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1, 1);
    g.fillRect(7, 9, 2, 3, kInk);
  });
  list[9] = picture([](QPainter& g) {
    page(g);
    QPainterPath arrow;
    arrow.moveTo(9, 7);
    arrow.lineTo(15, 11);
    arrow.lineTo(12, 11.5);
    arrow.lineTo(13.5, 15);
    arrow.lineTo(12, 15.5);
    arrow.lineTo(10.5, 12);
    arrow.lineTo(9, 14);
    arrow.closeSubpath();
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(kInk);
    g.drawPath(arrow);
  });
  list[10] = picture([](QPainter& g) { leaf(g); mark(g, "TF"); });
  list[11] = picture([](QPainter& g) { leaf(g); mark(g, "T"); });
  list[12] = picture([](QPainter& g) { closedBook(g); mark(g, "T"); });
  list[13] = picture([](QPainter& g) { closedBook(g); mark(g, "F"); });
  list[14] = picture([](QPainter& g) { closedBook(g); mark(g, "TF"); });
  return list;
}

std::array<QPixmap, 2> DrawStepGlyphs() {
  // An arrow in the ink and stroke of the close button's cross; the forward one is its mirror.
  const auto arrow = [](bool back) {
    return picture([back](QPainter& g) {
      // This transform maps x to 16 - x, mirroring the pixmap left to right. The back arrow's head
      // at x 3.5 lands at 12.5, so the forward arrow points right.
      if (!back) g.setTransform(QTransform(-1, 0, 0, 1, 16, 0));
      g.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.setBrush(Qt::NoBrush);
      g.drawLine(QPointF(4, 8), QPointF(13, 8));
      QPainterPath head;
      head.moveTo(8, 3.5);
      head.lineTo(3.5, 8);
      head.lineTo(8, 12.5);
      g.drawPath(head);
    });
  };
  // Index 0 is the back arrow and index 1 the forward one.
  return {arrow(true), arrow(false)};
}

QPixmap DrawLogo() {
  QPixmap p(150, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setRenderHint(QPainter::TextAntialiasing);
  QFont f("DejaVu Sans");
  f.setPixelSize(12);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  g.setFont(f);
  // The text is drawn twice: first a half-transparent white copy in a rectangle shifted down and
  // right, then the dark copy on top. The white shows as a light edge below and right of the
  // letters.
  g.setPen(QColor(255, 255, 255, 150));
  g.drawText(QRect(1, 1, 150, 16), Qt::AlignRight | Qt::AlignVCenter, "BRENQUIL BOOK");
  g.setPen(QColor(40, 64, 100));
  g.drawText(QRect(0, 0, 149, 15), Qt::AlignRight | Qt::AlignVCenter, "BRENQUIL BOOK");
  return p;
}

}  // namespace brenquil
