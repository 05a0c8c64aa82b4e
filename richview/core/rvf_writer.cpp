/*
 * Serializes a Document into the RVF layout that rvf_reader.cpp parses, writing each field in the
 * same order through one ByteWriter whose buffer WriteRvf takes at the end. Booleans are packed
 * into flag bytes with the rvf constants. Every variable part is preceded by a u32 count or
 * length. No ranges are checked while writing; the reader enforces them on load.
 */
#include "richview/core/rvf.h"
#include "richview/core/rvf_bytes.h"
#include "richview/core/rvf_format.h"

namespace brenquil {

namespace {

using rvf::ByteWriter;

void WriteTextStyle(ByteWriter& w, const TextStyle& t) {
  w.str(t.name);
  w.str(t.fontName);
  w.i32(t.size);
  // These bit values must stay in step with the reader's masks and upper limits.
  w.u8(static_cast<std::uint8_t>((t.bold ? rvf::kFontBold : 0) | (t.italic ? rvf::kFontItalic : 0) |
                                 (t.underline ? rvf::kFontUnderline : 0) | (t.strikeOut ? rvf::kFontStrikeOut : 0) |
                                 (t.overline ? rvf::kFontOverline : 0)));
  w.u32(t.color.value);
  w.u32(t.backColor.value);
  w.u32(t.hoverColor.value);
  w.u32(t.hoverBackColor.value);
  w.u8(static_cast<std::uint8_t>((t.isJump ? rvf::kTextJump : 0) | (t.protectedText ? rvf::kTextProtected : 0) |
                                 (t.unicode ? rvf::kTextUnicode : 0)));
  w.u8(static_cast<std::uint8_t>(t.jumpCursor));
  w.i32(t.verticalShift);
}

void WriteParaStyle(ByteWriter& w, const ParaStyle& p) {
  w.str(p.name);
  w.u8(static_cast<std::uint8_t>(p.alignment));
  // lineSpacing goes out sixth in this run, which is where the reader picks it up, right after the
  // five measures.
  for (int v : {p.leftIndent, p.rightIndent, p.firstIndent, p.spaceBefore, p.spaceAfter, p.lineSpacing}) w.i32(v);
  const Border& b = p.border;
  w.u8(static_cast<std::uint8_t>(b.style));
  w.i32(b.width);
  w.i32(b.offset);
  w.u8(static_cast<std::uint8_t>((b.left ? rvf::kSideLeft : 0) | (b.top ? rvf::kSideTop : 0) |
                                 (b.right ? rvf::kSideRight : 0) | (b.bottom ? rvf::kSideBottom : 0)));
  w.u32(b.color.value);
  w.u32(p.background.value);
  w.i32(p.nextParaStyle);
}

void WriteListStyle(ByteWriter& w, const ListStyle& l) {
  w.str(l.name);
  // The level count comes before the levels. The reader refuses zero, and any count the remaining
  // bytes cannot hold.
  w.u32(static_cast<std::uint32_t>(l.levels.size()));
  for (const ListLevel& lv : l.levels) {
    w.u8(static_cast<std::uint8_t>(lv.kind));
    w.str(lv.bulletText);
    w.str(lv.fontName);
    w.i32(lv.leftIndent);
    w.i32(lv.markerIndent);
  }
}

void WriteStyleSheet(ByteWriter& w, const StyleSheet& s) {
  for (Color c : {s.hoverColor, s.checkpointColor, s.checkpointEventColor, s.pageBreakColor}) w.u32(c.value);
  w.u8(s.selectionAsLines ? 1 : 0);
  w.u32(static_cast<std::uint32_t>(s.textStyles.size()));
  for (const auto& t : s.textStyles) WriteTextStyle(w, t);
  w.u32(static_cast<std::uint32_t>(s.paraStyles.size()));
  for (const auto& p : s.paraStyles) WriteParaStyle(w, p);
  w.u32(static_cast<std::uint32_t>(s.listStyles.size()));
  for (const auto& l : s.listStyles) WriteListStyle(w, l);
}

void WriteItem(ByteWriter& w, const Item& it) {
  w.u8(static_cast<std::uint8_t>(it.kind));
  // The checkpoint bit records whether the optional checkpoint is present. The reader uses it to
  // decide whether two more strings follow the hint.
  w.u8(static_cast<std::uint8_t>((it.startsParagraph ? rvf::kItemStartsParagraph : 0) |
                                 (it.pageBreakBefore ? rvf::kItemPageBreak : 0) |
                                 (it.checkpoint ? rvf::kItemCheckpoint : 0) | (it.checked ? rvf::kItemChecked : 0)));
  w.i32(it.paraStyle);
  w.i32(it.listStyle);
  w.i32(it.listLevel);
  w.i32(it.listNumber);
  // Each kind's body must match ReadItemBody exactly, or every later field is read at the wrong
  // offset.
  switch (it.kind) {
    case ItemKind::Text:
      w.i32(it.textStyle);
      w.str(it.text);
      break;
    case ItemKind::Break: break;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
      w.i32(it.width);
      w.i32(it.height);
      w.blob(it.picture);
      break;
    case ItemKind::Button:
    case ItemKind::CheckBox: w.str(it.text); break;
  }
  w.str(it.tag);
  w.str(it.hint);
  if (it.checkpoint) {
    w.str(it.checkpoint->tag);
    w.str(it.checkpoint->name);
  }
}

}  // namespace

std::vector<std::uint8_t> WriteRvf(const Document& doc) {
  ByteWriter w;
  w.raw(rvf::kMagic, 4);
  w.u16(kRvfVersion);
  // Header flags word; the reader accepts only zero.
  w.u16(0);
  WriteStyleSheet(w, doc.styles);
  w.u32(doc.background.color.value);
  w.u8(static_cast<std::uint8_t>(doc.background.style));
  w.blob(doc.background.picture);
  for (int m : {doc.layout.leftMargin, doc.layout.topMargin, doc.layout.rightMargin, doc.layout.bottomMargin})
    w.i32(m);
  w.u32(static_cast<std::uint32_t>(doc.items.size()));
  for (const auto& it : doc.items) WriteItem(w, it);
  // The end mark follows the last item with nothing after it, since the reader refuses trailing
  // bytes.
  w.raw(rvf::kEndMark, 4);
  return w.take();
}

}  // namespace brenquil
