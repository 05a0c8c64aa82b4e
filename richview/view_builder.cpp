#include "richview/view_builder.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>

#include <optional>

#include "richview/rich_controls.h"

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

QTextCharFormat CharFormatFor(const TextStyle& s, const QPalette& palette, const ViewOptions& options) {
  using Use = ViewOptions::ColourUse;
  QTextCharFormat f;
  f.setFontFamilies({QString::fromStdString(s.fontName)});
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
      if (item.startsParagraph) startParagraph(item, i == 0);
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

  void startParagraph(const Item& item, bool first) {
    QTextBlockFormat bf =
        BlockFormatFor(doc_.styles.paraStyles[static_cast<std::size_t>(item.paraStyle)], palette_, options_);
    if (item.pageBreakBefore) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (first) cursor_.setBlockFormat(bf);
    else cursor_.insertBlock(bf);
    applyList(item);
  }

  // Consecutive paragraphs of the same list style and level share one QTextList, so Qt numbers them.
  void applyList(const Item& item) {
    if (item.listStyle < 0) {
      list_ = nullptr;
      return;
    }
    if (list_ && listStyle_ == item.listStyle && listLevel_ == item.listLevel) {
      list_->add(cursor_.block());
      return;
    }
    const ListLevel& lv = doc_.styles.listStyles[static_cast<std::size_t>(item.listStyle)]
                              .levels[static_cast<std::size_t>(item.listLevel)];
    QTextListFormat lf;
    lf.setStyle(lv.kind == ListKind::Decimal ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
    lf.setIndent(item.listLevel + 1);
    list_ = cursor_.createList(lf);
    listStyle_ = item.listStyle;
    listLevel_ = item.listLevel;
  }

  void insert(const Item& item, int itemNo) {
    switch (item.kind) {
      case ItemKind::Text:
        cursor_.insertText(RunText(item.text), charFormat(item.textStyle));
        break;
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

  const Document& doc_;
  std::vector<std::optional<QTextCharFormat>> charFormats_;
  const QPalette& palette_;
  QTextDocument& out_;
  const ViewOptions& options_;
  QTextCursor cursor_;
  QTextList* list_ = nullptr;
  int listStyle_ = -1, listLevel_ = -1;
};

}  // namespace

std::vector<ItemSpan> BuildTextDocument(const Document& doc, const QPalette& palette, QTextDocument& out,
                                        const ViewOptions& options) {
  return Builder(doc, palette, out, options).build();
}

}  // namespace brenquil
