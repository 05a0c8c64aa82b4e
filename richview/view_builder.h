#pragma once

// Turns a document model into a QTextDocument and remembers where each item landed.
#include <QImage>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>

#include <functional>
#include <vector>

#include "richview/core/document.h"

namespace brenquil {

// Where an item sits in the QTextDocument, in UTF-16 positions.
struct ItemSpan {
  int pos = 0;
  int length = 0;
};

// How a document is shown beyond what it says itself: a scale for text, pictures and spacing,
// and a map for the colours the author chose (a dark reading mode). Pictures in the text keep
// their colours; a background picture is not drawn while colours are mapped.
struct ViewOptions {
  double zoom = 1.0;
  enum class ColourUse { Text, Background };
  std::function<QColor(const QColor&, ColourUse)> colour;  // empty: colours as they are

  QColor map(const QColor& c, ColourUse use) const { return colour && c.alpha() > 0 ? colour(c, use) : c; }
};

QColor ToQColor(Color c, const QPalette& palette, const QColor& fallback);
// The families text in `family` is set in: that family where this machine has it, then the
// reader's faces of the same kind (FallbackFaces), which also carry the Chinese letters.
QStringList FontFamilies(const std::string& family);
QTextCharFormat CharFormatFor(const TextStyle& style, const QPalette& palette, const ViewOptions& options = {});
QTextBlockFormat BlockFormatFor(const ParaStyle& style, const QPalette& palette, const ViewOptions& options = {});

// Decodes picture bytes; a damaged picture gives a small empty frame so the text still shows.
QImage DecodePicture(const std::vector<std::uint8_t>& bytes);

// The resource name of item `itemNo`'s picture in the QTextDocument.
QUrl PictureUrl(int itemNo);

// Fills `out` (emptied first) with `doc`. Embedded controls become text objects of
// kControlObjectType; their widgets are the caller's business. A list paragraph starts with its
// marker (bullet or number, then a tab to the text), which belongs to no item.
std::vector<ItemSpan> BuildTextDocument(const Document& doc, const QPalette& palette, QTextDocument& out,
                                        const ViewOptions& options = {});

// Character offsets within an item to UTF-16 units and back (they differ past U+FFFF).
int Utf16UnitsForChars(const std::string& utf8, int chars);
int CharsForUtf16Units(const std::string& utf8, int units);
int CharCount(const Item& item);  // characters an offset may go up to within the item

}  // namespace brenquil
