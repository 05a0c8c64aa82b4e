/*
 * Parses an RVF byte buffer into a Document, reading fields in exactly the order the writer emits
 * them: header, style sheet, background, margins, items, end mark. Each Read function pulls its
 * fields through one shared ByteReader and checks their ranges with Require, which throws Failure.
 * ReadRvf is the only place that catches Failure, and it turns the message into an Error. A failed
 * ByteReader yields zeros and stays failed, so Require tests the reader first; a short input is
 * then reported as truncated rather than as whichever range check the zero happened to break. Once
 * the document is built, CheckDocument gets the last say.
 */
#include <cstring>

#include "richview/core/rvf.h"
#include "richview/core/rvf_bytes.h"
#include "richview/core/rvf_format.h"

namespace brenquil {

namespace {

using rvf::ByteReader;

// Font sizes and indents beyond these are not a note a person wrote; refusing them keeps the
// view from laying out absurd geometry.
constexpr std::int32_t kMaxFontSize = 1000;
// Indents, spacing, border offsets and list indents must lie in plus or minus this value; margins
// must lie between 0 and this value.
constexpr std::int32_t kMaxMeasure = 100000;
// A picture is scaled to its shown size when drawn; a side beyond this would be a huge bitmap.
constexpr std::int32_t kMaxPictureSide = 10000;

// Thrown only by Require and caught only in ReadRvf. The message always points at a string
// literal, so it stays valid after the throw.
struct Failure {
  const char* what;
};

void Require(ByteReader& r, bool condition, const char* what) {
  if (!r.ok()) throw Failure{"truncated"};
  if (!condition) throw Failure{what};
}

bool Measure(std::int32_t v) { return v >= -kMaxMeasure && v <= kMaxMeasure; }

Color ReadColor(ByteReader& r) {
  const Color c{r.u32()};
  Require(r, c.isValid(), "bad colour");
  return c;
}

TextStyle ReadTextStyle(ByteReader& r) {
  TextStyle t;
  t.name = r.str();
  t.fontName = r.str();
  t.size = r.i32();
  Require(r, t.size > 0 && t.size <= kMaxFontSize, "bad font size");
  const std::uint8_t font = r.u8();
  // Five font bits are defined, so any value of 32 or more carries an unknown bit. The same
  // reasoning gives the limit 8 for the three behaviour flags and 16 for the four border sides and
  // the four item flags.
  Require(r, font < 32, "unknown font flags");
  t.bold = font & rvf::kFontBold, t.italic = font & rvf::kFontItalic, t.underline = font & rvf::kFontUnderline;
  t.strikeOut = font & rvf::kFontStrikeOut, t.overline = font & rvf::kFontOverline;
  t.color = ReadColor(r);
  t.backColor = ReadColor(r);
  t.hoverColor = ReadColor(r);
  t.hoverBackColor = ReadColor(r);
  const std::uint8_t flags = r.u8();
  Require(r, flags < 8, "unknown text style flags");
  t.isJump = flags & rvf::kTextJump, t.protectedText = flags & rvf::kTextProtected, t.unicode = flags & rvf::kTextUnicode;
  const std::uint8_t cursor = r.u8();
  Require(r, cursor <= 1, "unknown jump cursor");
  t.jumpCursor = static_cast<JumpCursor>(cursor);
  t.verticalShift = r.i32();
  Require(r, t.verticalShift >= -100 && t.verticalShift <= 100, "bad vertical shift");
  return t;
}

ParaStyle ReadParaStyle(ByteReader& r) {
  ParaStyle p;
  p.name = r.str();
  const std::uint8_t align = r.u8();
  Require(r, align <= static_cast<std::uint8_t>(Alignment::Justify), "unknown alignment");
  p.alignment = static_cast<Alignment>(align);
  // The writer emits these five measures and lineSpacing as six i32 values in a row. lineSpacing
  // is read separately only because its range, 1 to 1000, is different.
  for (int* v : {&p.leftIndent, &p.rightIndent, &p.firstIndent, &p.spaceBefore, &p.spaceAfter}) {
    *v = r.i32();
    Require(r, Measure(*v), "bad paragraph measure");
  }
  p.lineSpacing = r.i32();
  Require(r, p.lineSpacing > 0 && p.lineSpacing <= 1000, "bad line spacing");
  const std::uint8_t style = r.u8();
  Require(r, style <= static_cast<std::uint8_t>(BorderStyle::Thick), "unknown border style");
  p.border.style = static_cast<BorderStyle>(style);
  p.border.width = r.i32();
  p.border.offset = r.i32();
  Require(r, p.border.width >= 0 && p.border.width <= 100 && Measure(p.border.offset), "bad border");
  const std::uint8_t sides = r.u8();
  Require(r, sides < 16, "unknown border sides");
  p.border.left = sides & rvf::kSideLeft, p.border.top = sides & rvf::kSideTop;
  p.border.right = sides & rvf::kSideRight, p.border.bottom = sides & rvf::kSideBottom;
  p.border.color = ReadColor(r);
  p.background = ReadColor(r);
  p.nextParaStyle = r.i32();
  return p;
}

ListStyle ReadListStyle(ByteReader& r) {
  ListStyle l;
  l.name = r.str();
  // count refuses more levels than the remaining bytes could hold at 17 bytes each, so reserve
  // cannot be driven by a forged count. A list style must also have at least one level.
  const std::uint32_t n = r.count(rvf::kMinListLevel);
  Require(r, n > 0, "list style without levels");
  l.levels.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    ListLevel lv;
    const std::uint8_t kind = r.u8();
    Require(r, kind <= static_cast<std::uint8_t>(ListKind::Decimal), "unknown list kind");
    lv.kind = static_cast<ListKind>(kind);
    lv.bulletText = r.str();
    lv.fontName = r.str();
    lv.leftIndent = r.i32();
    lv.markerIndent = r.i32();
    Require(r, Measure(lv.leftIndent) && Measure(lv.markerIndent), "bad list indent");
    l.levels.push_back(std::move(lv));
  }
  return l;
}

void ReadStyleSheet(ByteReader& r, StyleSheet& s) {
  for (Color* c : {&s.hoverColor, &s.checkpointColor, &s.checkpointEventColor, &s.pageBreakColor})
    *c = ReadColor(r);
  const std::uint8_t lines = r.u8();
  Require(r, lines <= 1, "bad selection mode");
  s.selectionAsLines = lines == 1;
  // Each count is checked against its minimum record size before reserve, and the Require that
  // follows turns a refused count into a truncated failure. For example, with 100 bytes left, any
  // text style count above 2 (100 / 35) is refused.
  std::uint32_t n = r.count(rvf::kMinTextStyle);
  Require(r, true, "");
  s.textStyles.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) s.textStyles.push_back(ReadTextStyle(r));
  n = r.count(rvf::kMinParaStyle);
  Require(r, true, "");
  s.paraStyles.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) s.paraStyles.push_back(ReadParaStyle(r));
  n = r.count(rvf::kMinListStyle);
  Require(r, true, "");
  s.listStyles.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) s.listStyles.push_back(ReadListStyle(r));
}

// The body depends on the item kind and must mirror the writer's switch exactly; Break has no
// body.
void ReadItemBody(ByteReader& r, Item& it) {
  switch (it.kind) {
    case ItemKind::Text:
      it.textStyle = r.i32();
      it.text = r.str();
      break;
    case ItemKind::Break: break;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
      it.width = r.i32();
      it.height = r.i32();
      Require(r, it.width >= 0 && it.width <= kMaxPictureSide && it.height >= 0 && it.height <= kMaxPictureSide,
              "bad picture size");
      it.picture = r.blob();
      break;
    case ItemKind::Button:
    case ItemKind::CheckBox: it.text = r.str(); break;
  }
}

Item ReadItem(ByteReader& r) {
  Item it;
  const std::uint8_t kind = r.u8();
  Require(r, kind <= static_cast<std::uint8_t>(ItemKind::CheckBox), "unknown item kind");
  it.kind = static_cast<ItemKind>(kind);
  const std::uint8_t flags = r.u8();
  Require(r, flags < 16, "unknown item flags");
  it.startsParagraph = flags & rvf::kItemStartsParagraph;
  it.pageBreakBefore = flags & rvf::kItemPageBreak;
  it.checked = flags & rvf::kItemChecked;
  it.paraStyle = r.i32();
  it.listStyle = r.i32();
  it.listLevel = r.i32();
  it.listNumber = r.i32();
  ReadItemBody(r, it);
  it.tag = r.str();
  it.hint = r.str();
  // The two checkpoint strings follow tag and hint only when the writer set this flag.
  if (flags & rvf::kItemCheckpoint) {
    Checkpoint cp;
    cp.tag = r.str();
    cp.name = r.str();
    it.checkpoint = std::move(cp);
  }
  // Reports truncation in the strings read last, which no earlier Require would have seen.
  Require(r, true, "");
  return it;
}

void ReadDocument(ByteReader& r, Document& doc) {
  char magic[4] = {};
  r.raw(magic, 4);
  Require(r, std::memcmp(magic, rvf::kMagic, 4) == 0, "not an RVF document");
  const std::uint16_t version = r.u16();
  Require(r, version == kRvfVersion, "unsupported RVF version");
  // The second header word must be zero, which is the only value the writer puts there.
  Require(r, r.u16() == 0, "unknown header flags");
  ReadStyleSheet(r, doc.styles);
  doc.background.color = ReadColor(r);
  const std::uint8_t bg = r.u8();
  Require(r, bg <= static_cast<std::uint8_t>(BackgroundStyle::Centered), "unknown background style");
  doc.background.style = static_cast<BackgroundStyle>(bg);
  doc.background.picture = r.blob();
  // Unlike paragraph measures, margins may not be negative.
  for (int* m : {&doc.layout.leftMargin, &doc.layout.topMargin, &doc.layout.rightMargin, &doc.layout.bottomMargin}) {
    *m = r.i32();
    Require(r, *m >= 0 && *m <= kMaxMeasure, "bad margin");
  }
  const std::uint32_t n = r.count(rvf::kMinItem);
  Require(r, true, "");
  doc.items.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) doc.items.push_back(ReadItem(r));
  char end[4] = {};
  r.raw(end, 4);
  Require(r, std::memcmp(end, rvf::kEndMark, 4) == 0, "missing end mark");
  // Bytes after the end mark are refused, so an accepted buffer holds exactly one document.
  Require(r, r.remaining() == 0, "bytes after the end mark");
}

}  // namespace

// Reads into a local Document so that a failure returns only the Error. Structural faults arrive
// as Failure; a non-empty message from CheckDocument is the other way to fail.
Result<Document> ReadRvf(const std::uint8_t* data, std::size_t size) {
  ByteReader r(data, size);
  Document loaded;
  try {
    ReadDocument(r, loaded);
  } catch (const Failure& f) {
    return Error(ErrorKind::Document, f.what);
  }
  if (std::string fault = CheckDocument(loaded); !fault.empty()) return Error(ErrorKind::Document, std::move(fault));
  return loaded;
}

}  // namespace brenquil
