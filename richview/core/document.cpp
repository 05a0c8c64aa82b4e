/*
 * Checks a loaded Document before it is used. CheckDocument returns the first problem as a short
 * message, or an empty string when there is none. Its order is the style sheet, the background,
 * then each item, and each item's style and list indices are range-checked against that sheet. Its
 * other functions map items to style numbers and list the indices of jump items and checkpoint
 * items in document order.
 */
#include "richview/core/document.h"

#include "richview/core/picture_format.h"

namespace brenquil {

// None and RGB colours always pass. A system colour passes only when bits 8 to 23 are clear and
// its low byte is an index below SystemColor::Count.
bool Color::isValid() const {
  if (isNone() || isRgb()) return true;
  return isSystem() && (value & 0xFFFF00u) == 0 &&
         (value & 0xFFu) < static_cast<std::uint32_t>(SystemColor::Count);
}

// Only text items carry their own style number; every other kind maps to a fixed one. The return
// after the switch is reached only for a value outside the listed kinds.
int ItemStyleNo(const Item& item) {
  switch (item.kind) {
    case ItemKind::Text: return item.textStyle;
    case ItemKind::Break: return kStyleBreak;
    case ItemKind::Picture: return kStylePicture;
    case ItemKind::HotPicture: return kStyleHotPicture;
    case ItemKind::Button:
    case ItemKind::CheckBox: return kStyleControl;
  }
  return kStyleBreak;
}

// A text item whose style index is out of range counts as no jump, so its style is never indexed.
bool IsJumpItem(const Document& doc, const Item& item) {
  if (item.kind == ItemKind::HotPicture) return true;
  if (item.kind != ItemKind::Text) return false;
  const auto& ts = doc.styles.textStyles;
  return item.textStyle >= 0 && static_cast<std::size_t>(item.textStyle) < ts.size() &&
         ts[static_cast<std::size_t>(item.textStyle)].isJump;
}

std::vector<int> JumpItems(const Document& doc) {
  std::vector<int> out;
  for (std::size_t i = 0; i < doc.items.size(); ++i)
    if (IsJumpItem(doc, doc.items[i])) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<int> CheckpointItems(const Document& doc) {
  std::vector<int> out;
  for (std::size_t i = 0; i < doc.items.size(); ++i)
    if (doc.items[i].checkpoint) out.push_back(static_cast<int>(i));
  return out;
}

namespace {

bool InRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

bool KnownPicture(const std::vector<std::uint8_t>& bytes) {
  return DetectPictureFormat(bytes.data(), bytes.size()) != PictureFormat::Unknown;
}

// Stops at the first failing check. A nextParaStyle of -1 means none and is allowed.
std::string CheckStyles(const StyleSheet& s) {
  for (const Color c : {s.hoverColor, s.checkpointColor, s.checkpointEventColor, s.pageBreakColor})
    if (!c.isValid()) return "bad colour in style sheet";
  for (const auto& t : s.textStyles)
    if (!t.color.isValid() || !t.backColor.isValid() || !t.hoverColor.isValid() || !t.hoverBackColor.isValid())
      return "bad colour in text style";
  for (const auto& p : s.paraStyles) {
    if (!p.background.isValid() || !p.border.color.isValid()) return "bad colour in paragraph style";
    if (p.nextParaStyle != -1 && !InRange(p.nextParaStyle, s.paraStyles.size())) return "bad next paragraph style";
  }
  for (const auto& l : s.listStyles)
    if (l.levels.empty()) return "list style without levels";
  return {};
}

// The list style index is checked before its levels are read, so the levels lookup never goes out
// of range. The list level is checked only when a list style is set.
std::string CheckItem(const Document& doc, const Item& item) {
  const StyleSheet& s = doc.styles;
  if (!InRange(item.paraStyle, s.paraStyles.size())) return "paragraph style out of range";
  if (item.listStyle != -1) {
    if (!InRange(item.listStyle, s.listStyles.size())) return "list style out of range";
    if (!InRange(item.listLevel, s.listStyles[static_cast<std::size_t>(item.listStyle)].levels.size()))
      return "list level out of range";
  }
  switch (item.kind) {
    case ItemKind::Text:
      if (!InRange(item.textStyle, s.textStyles.size())) return "text style out of range";
      break;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
      if (!KnownPicture(item.picture)) return "picture in an unknown format";
      if (item.width < 0 || item.height < 0) return "negative picture size";
      break;
    default: break;
  }
  return {};
}

}  // namespace

// An empty document passes, and so does an empty background picture. Any non-empty item list must
// begin with an item that starts a paragraph.
std::string CheckDocument(const Document& doc) {
  if (std::string e = CheckStyles(doc.styles); !e.empty()) return e;
  if (!doc.background.color.isValid()) return "bad background colour";
  if (!doc.background.picture.empty() && !KnownPicture(doc.background.picture))
    return "background picture in an unknown format";
  if (!doc.items.empty() && !doc.items.front().startsParagraph) return "first item does not start a paragraph";
  for (const auto& item : doc.items)
    if (std::string e = CheckItem(doc, item); !e.empty()) return e;
  return {};
}

}  // namespace brenquil
