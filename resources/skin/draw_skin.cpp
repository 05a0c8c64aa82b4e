// Draws the pictures of the built-in schemes: a frame with a soft gradient, a lighter title band,
// rounded corners and a book icon, in the default light blue or in the dark reading mode's
// greys. Writes "<member>.jpg" and "sizes.ini"; the dark set has the same members and sizes,
// without the backgrounds (the dark reading mode colours the list and the note itself).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

struct Palette {
  QColor deep;   // where the frame meets the content
  QColor mid;
  QColor light;  // the outer edge of the title band
  QColor paper;  // outside the rounded corners
  QColor edge;   // the line along the content
  QColor gloss;  // the highlight along the top edge
  QColor ink;    // the icon's lines
  QColor leaf;   // the icon's pages
};

// A light frame: the title, the buttons and the logo are dark and must stay readable on it.
const Palette kDefault{{120, 150, 186}, {196, 213, 232}, {236, 243, 250}, {236, 241, 247},
                       {92, 120, 156},  {255, 255, 255, 160}, {30, 62, 104}, {255, 255, 255, 140}};
// A dark frame around the dark note (grey 30): a little lighter than the note, with a hint of
// the default's blue so the two read as one family; the title and glyphs are light on it.
const Palette kDark{{34, 38, 46},    {44, 49, 59},          {60, 67, 80},      {26, 28, 32},
                    {78, 88, 106},   {255, 255, 255, 36},   {196, 212, 236},   {255, 255, 255, 28}};

QImage canvas(int w, int h, const Palette& c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c.paper);
  return img;
}

void save(const QImage& img, const QString& folder, const char* member) {
  img.save(folder + "/" + member + ".jpg", "JPG", 92);
}

// The top band: gradient from light at the top edge to deep where it meets the content.
QImage topBand(int w, int h, bool leftCorner, bool rightCorner, const Palette& c) {
  QImage img = canvas(w, h, c);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(img.rect(), c.paper);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, c.light);
  g.setColorAt(0.45, c.mid);
  g.setColorAt(1, c.deep);
  QPainterPath path;
  const double r = 10;
  path.moveTo(0, h);
  if (leftCorner) {
    path.lineTo(0, r);
    path.quadTo(0, 0, r, 0);
  } else {
    path.lineTo(0, 0);
  }
  if (rightCorner) {
    path.lineTo(w - r, 0);
    path.quadTo(w, 0, w, r);
  } else {
    path.lineTo(w, 0);
  }
  path.lineTo(w, h);
  path.closeSubpath();
  p.fillPath(path, g);
  p.setPen(c.gloss);
  p.drawLine(leftCorner ? 8 : 0, 1, rightCorner ? w - 8 : w, 1);
  p.fillRect(0, h - 2, w, 2, c.edge);
  return img;
}

QImage bottomBand(int w, int h, bool leftCorner, bool rightCorner, const Palette& c) {
  QImage img = canvas(w, h, c);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, c.mid);
  g.setColorAt(1, c.deep);
  QPainterPath path;
  const double r = 10;
  path.moveTo(0, 0);
  path.lineTo(w, 0);
  if (rightCorner) {
    path.lineTo(w, h - r);
    path.quadTo(w, h, w - r, h);
  } else {
    path.lineTo(w, h);
  }
  if (leftCorner) {
    path.lineTo(r, h);
    path.quadTo(0, h, 0, h - r);
  } else {
    path.lineTo(0, h);
  }
  path.closeSubpath();
  p.fillPath(path, g);
  p.fillRect(0, 0, w, 2, c.edge);
  return img;
}

QImage side(int w, int h, bool left, const Palette& c) {
  QImage img = canvas(w, h, c);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(left ? 0 : 1, c.mid);
  g.setColorAt(left ? 1 : 0, c.deep);
  p.fillRect(img.rect(), g);
  p.fillRect(left ? w - 2 : 0, 0, 2, h, c.edge);
  return img;
}

QImage icon(int size, const Palette& c) {
  QImage img = canvas(size, size, c);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, size);
  bg.setColorAt(0, c.light);
  bg.setColorAt(1, c.mid);
  p.fillRect(img.rect(), bg);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(c.ink, 1.6));
  p.setBrush(c.leaf);
  QPainterPath book;
  book.moveTo(16, 9);
  book.cubicTo(12, 6.5, 7, 6.5, 4, 8);
  book.lineTo(4, 25);
  book.cubicTo(7, 23.5, 12, 23.5, 16, 26);
  book.cubicTo(20, 23.5, 25, 23.5, 28, 25);
  book.lineTo(28, 8);
  book.cubicTo(25, 6.5, 20, 6.5, 16, 9);
  book.lineTo(16, 26);
  p.drawPath(book);
  return img;
}

// Paper with a faint grain; every pixel is independent, so the tiles join without seams.
QImage paper(int w, int h, QColor tint) {
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 2463534242u;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      const int grain = static_cast<int>(seed % 7) - 3;
      img.setPixelColor(x, y, QColor(std::clamp(tint.red() + grain, 0, 255), std::clamp(tint.green() + grain, 0, 255),
                                     std::clamp(tint.blue() + grain, 0, 255)));
    }
  }
  return img;
}

// The icon and the twelve frame pictures, at the sizes of sizes.ini.
void drawFrame(const QString& folder, const Palette& c) {
  save(icon(40, c), folder, "ExeICO");
  save(topBand(137, 49, true, false, c), folder, "ExeTL");
  save(topBand(137, 49, false, true, c), folder, "ExeTR");
  save(topBand(400, 49, false, false, c), folder, "ExeTC");
  save(bottomBand(137, 24, true, false, c), folder, "ExeBL");
  save(bottomBand(137, 24, false, true, c), folder, "ExeBR");
  save(bottomBand(400, 24, false, false, c), folder, "ExeBC");
  save(side(12, 97, true, c), folder, "ExeLT");
  save(side(12, 94, true, c), folder, "ExeLB");
  save(side(12, 200, true, c), folder, "ExeLC");
  save(side(12, 94, false, c), folder, "ExeRT");
  save(side(12, 94, false, c), folder, "ExeRB");
  save(side(12, 200, false, c), folder, "ExeRC");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool dark = argc == 3 && std::string_view(argv[1]) == "--dark";
  if (argc != 2 && !dark) {
    std::fprintf(stderr, "usage: draw_skin [--dark] FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
  QDir().mkpath(folder);
  drawFrame(folder, dark ? kDark : kDefault);
  if (!dark) {
    icon(64, kDefault).save(folder + "/brenquil.png", "PNG");  // the desktop icon of the installed reader
    save(paper(128, 128, QColor(243, 246, 250)), folder, "ExeLisBJ");
    save(paper(128, 128, QColor(252, 250, 244)), folder, "ExeTxtBJ");
  }
  QFile sizes(folder + "/sizes.ini");
  if (!sizes.open(QIODevice::WriteOnly)) return 1;
  sizes.write("[Window]\nExeTLw=137\nExeTRw=137\nExeTW=49\nExeBLw=137\nExeBRw=137\nExeBW=24\n"
              "ExeLTw=97\nExeLBw=94\nExeLW=12\nExeRTw=94\nExeRBw=94\nExeRW=12\n");
  return 0;
}
