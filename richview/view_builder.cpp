#include "richview/view_builder.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextFrame>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "richview/rich_controls.h"
#include "richview/core/txt_style.h"

namespace brenquil {

namespace {

QPalette::ColorRole RoleOf(SystemColor c) {
  switch (c) {
    case SystemColor::Window: return QPalette::Base;
    case SystemColor::WindowText: return QPalette::Text;
    case SystemColor::ActiveCaption: return QPalette::Highlight;
    case SystemColor::ButtonFace: return QPalette::Button;
    case SystemColor::Highlight: return QPalette::Highlight;
    case SystemColor::Count: break;
  }
  return QPalette::Base;
}

// UTF-8 lead byte → number of UTF-16 units of its code point.
int UnitsOfLead(unsigned char b) { return b >= 0xF0 ? 2 : 1; }
bool IsLead(unsigned char b) { return (b & 0xC0) != 0x80; }

}  // namespace

QColor ToQColor(Color c, const QPalette& palette, const QColor& fallback) {
  if (c.isNone()) return fallback;
  if (c.isSystem()) return palette.color(RoleOf(c.systemColor()));
  const std::uint32_t v = c.rgbValue();
  return QColor(static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

QStringList FontFamilies(const std::string& family) {
  QStringList families{QString::fromStdString(family)};
  for (const std::string& face : FallbackFaces(FaceKindOf(family))) {
    const QString f = QString::fromStdString(face);
    if (!families.contains(f, Qt::CaseInsensitive)) families.append(f);
  }
  return families;
}

QTextCharFormat CharFormatFor(const TextStyle& s, const QPalette& palette, const ViewOptions& options) {
  using Use = ViewOptions::ColourUse;
  QTextCharFormat f;
  f.setFontFamilies(FontFamilies(s.fontName));
  f.setFontPointSize(s.size * options.zoom);
  f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(s.italic);
  f.setFontUnderline(s.underline);
  f.setFontStrikeOut(s.strikeOut);
  f.setFontOverline(s.overline);
  f.setForeground(options.map(ToQColor(s.color, palette, palette.color(QPalette::Text)), Use::Text));
  if (!s.backColor.isNone()) f.setBackground(options.map(ToQColor(s.backColor, palette, Qt::transparent), Use::Background));
  if (s.verticalShift < 0) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  if (s.verticalShift > 0) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  if (s.isJump) f.setAnchor(true);
  return f;
}

QTextBlockFormat BlockFormatFor(const ParaStyle& s, const QPalette& palette, const ViewOptions& options) {
  QTextBlockFormat f;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  const double z = options.zoom;
  f.setAlignment(kAlign[static_cast<int>(s.alignment)]);
  f.setLeftMargin(s.leftIndent * z);
  f.setRightMargin(s.rightIndent * z);
  f.setTextIndent(s.firstIndent * z);
  f.setTopMargin(s.spaceBefore * z);
  f.setBottomMargin(s.spaceAfter * z);
  f.setLineHeight(s.lineSpacing, QTextBlockFormat::ProportionalHeight);
  if (!s.background.isNone())
    f.setBackground(options.map(ToQColor(s.background, palette, Qt::transparent), ViewOptions::ColourUse::Background));
  return f;
}

QImage DecodePicture(const std::vector<std::uint8_t>& bytes) {
  QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
  if (!image.isNull()) return image;
  QImage frame(16, 16, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setPen(Qt::gray);
  p.drawRect(0, 0, 15, 15);
  return frame;
}

QUrl PictureUrl(int itemNo) { return QUrl(QStringLiteral("rvpic:%1").arg(itemNo)); }

int Utf16UnitsForChars(const std::string& utf8, int chars) {
  int units = 0, seen = 0;
  for (unsigned char b : utf8) {
    if (!IsLead(b)) continue;
    if (seen++ == chars) break;
    units += UnitsOfLead(b);
  }
  return units;
}

int CharsForUtf16Units(const std::string& utf8, int units) {
  int chars = 0, used = 0;
  for (unsigned char b : utf8) {
    if (!IsLead(b)) continue;
    if (used >= units) break;
    used += UnitsOfLead(b);
    ++chars;
  }
  return chars;
}

int CharCount(const Item& item) {
  if (item.kind != ItemKind::Text) return 1;
  int n = 0;
  for (unsigned char b : item.text) n += IsLead(b) ? 1 : 0;
  return n;
}

namespace {

// A run stays inside its paragraph: line ends become line separators, one for one, so
// offsets keep their meaning.
QString RunText(const std::string& utf8) {
  QString t = QString::fromStdString(utf8);
  for (QChar& c : t) {
    if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
    else if (c == QChar::ObjectReplacementCharacter) c = QChar::ReplacementCharacter;
  }
  return t;
}

class Builder {
 public:
  Builder(const Document& doc, const QPalette& palette, QTextDocument& out, const ViewOptions& options)
      : doc_(doc), palette_(palette), out_(out), options_(options), cursor_(&out) {}

  std::vector<ItemSpan> build() {
    out_.clear();
    applyMargins();
    cursor_ = QTextCursor(&out_);
    cursor_.beginEditBlock();  // one layout pass for the whole document, not one per item
    std::vector<ItemSpan> spans;
    spans.reserve(doc_.items.size());
    for (std::size_t i = 0; i < doc_.items.size(); ++i) {
      const Item& item = doc_.items[i];
      if (item.startsParagraph) startParagraph(i);
      const int pos = cursor_.position();
      insert(item, static_cast<int>(i));
      spans.push_back({pos, cursor_.position() - pos});
    }
    cursor_.endEditBlock();
    return spans;
  }

 private:
  void applyMargins() {
    QTextFrameFormat f = out_.rootFrame()->frameFormat();
    const double z = options_.zoom;
    f.setLeftMargin(doc_.layout.leftMargin * z);
    f.setRightMargin(doc_.layout.rightMargin * z);
    f.setTopMargin(doc_.layout.topMargin * z);
    f.setBottomMargin(doc_.layout.bottomMargin * z);
    out_.rootFrame()->setFrameFormat(f);
  }

  // The paragraph's own font goes with its block: an empty paragraph is as high as its text
  // style says, not as the paragraph before it.
  void startParagraph(std::size_t index) {
    const Item& item = doc_.items[index];
    const ParaStyle& ps = doc_.styles.paraStyles[static_cast<std::size_t>(item.paraStyle)];
    QTextBlockFormat bf = BlockFormatFor(ps, palette_, options_);
    if (item.pageBreakBefore) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    const QTextCharFormat& font = blockCharFormat(paragraphTextStyle(index));
    std::optional<std::pair<QString, QTextCharFormat>> marker;
    if (item.listStyle >= 0) marker = listMarker(index, ps, bf);
    if (index == 0) {
      cursor_.setBlockFormat(bf);
      cursor_.setBlockCharFormat(font);
    } else {
      cursor_.insertBlock(bf, font);
    }
    if (marker) cursor_.insertText(marker->first, marker->second);
  }

  // The text style of the paragraph's first text run; the first style when it has none.
  int paragraphTextStyle(std::size_t index) const {
    for (std::size_t i = index; i < doc_.items.size() && (i == index || !doc_.items[i].startsParagraph); ++i)
      if (doc_.items[i].kind == ItemKind::Text) return doc_.items[i].textStyle;
    return 0;
  }

  // A list paragraph hangs: its marker stands at the level's marker indent and a tab takes the
  // first line's text to the level's left indent, where the following lines start. The marker is
  // text of the line, so it sits on the line's baseline whatever faces the line needs, and it
  // takes the size and colour of the paragraph's first text.
  std::pair<QString, QTextCharFormat> listMarker(std::size_t index, const ParaStyle& ps, QTextBlockFormat& bf) {
    const Item& item = doc_.items[index];
    const ListLevel& lv = doc_.styles.listStyles[static_cast<std::size_t>(item.listStyle)]
                              .levels[static_cast<std::size_t>(item.listLevel)];
    const QTextCharFormat& text = charFormat(paragraphTextStyle(index));
    QTextCharFormat f;
    QStringList families = FontFamilies(lv.fontName);
    for (const QString& family : text.fontFamilies().toStringList())
      if (!families.contains(family, Qt::CaseInsensitive)) families.append(family);
    f.setFontFamilies(families);
    f.setFontPointSize(text.fontPointSize());
    f.setFontWeight(text.fontWeight());
    f.setForeground(text.foreground());
    QString marker;
    if (lv.kind == ListKind::Decimal) {
      // The document says which number each paragraph shows; one that does not counts on.
      int& last = lastNumber_[{item.listStyle, item.listLevel}];
      last = item.listNumber > 0 ? item.listNumber : last + 1;
      marker = QString::number(last) + u'.';
    } else {
      marker = QString::fromStdString(lv.bulletText);
    }
    const double z = options_.zoom;
    const double markerAt = (ps.leftIndent + lv.markerIndent) * z;
    const double left = (ps.leftIndent + lv.leftIndent) * z;
    const QFontMetricsF metrics(f.font());
    // A marker too wide for its room, with half a space after it, pushes the first line's text
    // on just so far.
    const double textAt =
        std::max(left, markerAt + metrics.horizontalAdvance(marker) + metrics.horizontalAdvance(u' ') / 2);
    bf.setLeftMargin(left);
    bf.setTextIndent(markerAt - left);
    bf.setTabPositions({QTextOption::Tab(textAt - markerAt, QTextOption::LeftTab)});  // from the line's start
    return {marker + u'\t', f};
  }

  void insert(const Item& item, int itemNo) {
    switch (item.kind) {
      case ItemKind::Text: {
        const QTextCharFormat& f = charFormat(item.textStyle);
        if (f.isAnchor()) {
          QTextCharFormat jump = f;
          jump.setProperty(kJumpItemProperty, itemNo);
          cursor_.insertText(RunText(item.text), jump);
        } else {
          cursor_.insertText(RunText(item.text), f);
        }
        break;
      }
      case ItemKind::Break: cursor_.insertText(QString(QChar::LineSeparator)); break;
      case ItemKind::Picture:
      case ItemKind::HotPicture: {
        const QImage image = DecodePicture(item.picture);
        out_.addResource(QTextDocument::ImageResource, PictureUrl(itemNo), image);
        QTextImageFormat f;
        f.setName(PictureUrl(itemNo).toString());
        // A zoomed picture is drawn at its zoomed size, from its own pixels.
        const double z = options_.zoom;
        if (item.width > 0 || z != 1.0) f.setWidth((item.width > 0 ? item.width : image.width()) * z);
        if (item.height > 0 || z != 1.0) f.setHeight((item.height > 0 ? item.height : image.height()) * z);
        cursor_.insertImage(f);
        break;
      }
      case ItemKind::Button:
      case ItemKind::CheckBox: {
        QTextCharFormat f;
        f.setObjectType(kControlObjectType);
        f.setProperty(kControlItemProperty, itemNo);
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), f);
        break;
      }
    }
  }

  // One format per text style, made on first use: building formats per run costs more than the text.
  const QTextCharFormat& charFormat(int style) {
    if (charFormats_.empty()) charFormats_.resize(doc_.styles.textStyles.size());
    auto& f = charFormats_[static_cast<std::size_t>(style)];
    if (!f) f = CharFormatFor(doc_.styles.textStyles[static_cast<std::size_t>(style)], palette_, options_);
    return *f;
  }

  // The font part of a text style's format, for the blocks whose text starts in that style.
  const QTextCharFormat& blockCharFormat(int style) {
    if (blockFormats_.empty()) blockFormats_.resize(doc_.styles.textStyles.size());
    auto& f = blockFormats_[static_cast<std::size_t>(style)];
    if (!f) {
      f.emplace();
      f->setFont(charFormat(style).font(), QTextCharFormat::FontPropertiesAll);
    }
    return *f;
  }

  const Document& doc_;
  std::vector<std::optional<QTextCharFormat>> charFormats_, blockFormats_;
  const QPalette& palette_;
  QTextDocument& out_;
  const ViewOptions& options_;
  QTextCursor cursor_;
  std::map<std::pair<int, int>, int> lastNumber_;  // (list style, level) → number shown last
};

}  // namespace

std::vector<ItemSpan> BuildTextDocument(const Document& doc, const QPalette& palette, QTextDocument& out,
                                        const ViewOptions& options) {
  return Builder(doc, palette, out, options).build();
}

}  // namespace brenquil
