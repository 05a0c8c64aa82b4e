#pragma once

// The rich-text document model: style sheet, background, layout and the ordered list of items.
// No Qt here; the view in rich_view_edit.h renders it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenquil {

// A colour as stored in documents: an RGB value, "none" (transparent / inherit) or a system
// colour the view takes from its palette.
enum class SystemColor : std::uint8_t { Window = 0, WindowText, ActiveCaption, ButtonFace, Highlight, Count };

struct Color {
  // Bits 24–31 select the kind, the low 24 bits hold 0xRRGGBB or the SystemColor.
  std::uint32_t value = kNone;

  static constexpr std::uint32_t kRgbKind = 0x00000000u;
  static constexpr std::uint32_t kNone = 0x01000000u;
  static constexpr std::uint32_t kSystemKind = 0x02000000u;

  static constexpr Color rgb(std::uint32_t rrggbb) { return Color{rrggbb & 0xFFFFFFu}; }
  static constexpr Color none() { return Color{kNone}; }
  static constexpr Color system(SystemColor c) { return Color{kSystemKind | static_cast<std::uint32_t>(c)}; }

  bool isNone() const { return value == kNone; }
  bool isRgb() const { return (value >> 24) == 0; }
  bool isSystem() const { return (value >> 24) == 2; }
  std::uint32_t rgbValue() const { return value & 0xFFFFFFu; }
  SystemColor systemColor() const { return static_cast<SystemColor>(value & 0xFFu); }
  // True for the three kinds above with a valid payload.
  bool isValid() const;
  bool operator==(const Color&) const = default;
};

enum class JumpCursor : std::uint8_t { Hand = 0, Help = 1 };

struct TextStyle {
  std::string name;
  std::string fontName = "Arial";
  int size = 10;  // points
  bool bold = false, italic = false, underline = false, strikeOut = false, overline = false;
  Color color = Color::rgb(0x000000);
  Color backColor = Color::none();
  // Used only while the mouse is over a jump of this style; none keeps the normal colour.
  Color hoverColor = Color::none();
  Color hoverBackColor = Color::none();
  bool isJump = false;
  JumpCursor jumpCursor = JumpCursor::Hand;
  bool protectedText = false;
  bool unicode = true;
  int verticalShift = 0;  // percent of the font height, positive raises the text
  bool operator==(const TextStyle&) const = default;
};

enum class Alignment : std::uint8_t { Left = 0, Center, Right, Justify };
enum class BorderStyle : std::uint8_t { None = 0, Single, Double, Thick };

struct Border {
  BorderStyle style = BorderStyle::None;
  int width = 1;
  int offset = 0;
  bool left = true, top = true, right = true, bottom = true;
  Color color = Color::rgb(0x000000);
  bool operator==(const Border&) const = default;
};

struct ParaStyle {
  std::string name;
  Alignment alignment = Alignment::Left;
  int leftIndent = 0, rightIndent = 0, firstIndent = 0;
  int spaceBefore = 0, spaceAfter = 0;
  int lineSpacing = 100;  // percent
  Border border;
  Color background = Color::none();
  int nextParaStyle = -1;  // style of the paragraph typed after this one; -1: the same
  bool operator==(const ParaStyle&) const = default;
};

enum class ListKind : std::uint8_t { Bullet = 0, Decimal };

struct ListLevel {
  ListKind kind = ListKind::Bullet;
  std::string bulletText = "\xE2\x80\xA2";  // U+2022
  std::string fontName = "Symbol";
  int leftIndent = 24;
  int markerIndent = 0;
  bool operator==(const ListLevel&) const = default;
};

struct ListStyle {
  std::string name;
  std::vector<ListLevel> levels;
  bool operator==(const ListStyle&) const = default;
};

struct StyleSheet {
  std::vector<TextStyle> textStyles;
  std::vector<ParaStyle> paraStyles;
  std::vector<ListStyle> listStyles;
  Color hoverColor = Color::rgb(0xFF0000);
  Color checkpointColor = Color::rgb(0x000080);
  Color checkpointEventColor = Color::rgb(0xA6CAF0);
  Color pageBreakColor = Color::rgb(0x000080);
  bool selectionAsLines = true;  // characters are selected, drawn line by line
  bool operator==(const StyleSheet&) const = default;
};

enum class BackgroundStyle : std::uint8_t { None = 0, Tiled, TiledScrolling, Stretched, Centered };

struct Background {
  Color color = Color::system(SystemColor::Window);
  BackgroundStyle style = BackgroundStyle::None;
  std::vector<std::uint8_t> picture;  // JPEG, PNG, GIF or BMP bytes; empty: no picture
  bool operator==(const Background&) const = default;
};

struct Layout {
  int leftMargin = 5, topMargin = 5, rightMargin = 5, bottomMargin = 5;
  bool operator==(const Layout&) const = default;
};

enum class ItemKind : std::uint8_t { Text = 0, Break, Picture, HotPicture, Button, CheckBox };

// Item style numbers of the non-text kinds, as GetItemStyle reports them; text runs report
// their text style (0 and up).
inline constexpr int kStyleBreak = -1;
inline constexpr int kStylePicture = -3;
inline constexpr int kStyleHotPicture = -4;
inline constexpr int kStyleControl = -5;

struct Checkpoint {
  std::string tag;
  std::string name;
  bool operator==(const Checkpoint&) const = default;
};

struct Item {
  ItemKind kind = ItemKind::Text;
  int textStyle = 0;  // text runs only
  int paraStyle = 0;
  bool startsParagraph = false;
  bool pageBreakBefore = false;  // only meaningful on an item that starts a paragraph
  int listStyle = -1;            // on an item that starts a paragraph: its list, or -1
  int listLevel = 0;
  int listNumber = 0;            // the number shown by a decimal list level
  std::string text;              // text runs: the text; buttons and check boxes: the caption
  std::vector<std::uint8_t> picture;  // pictures: JPEG, PNG, GIF or BMP bytes
  int width = 0, height = 0;     // pictures: shown size in pixels, 0 = natural size
  bool checked = false;          // check boxes
  std::string tag;
  std::string hint;
  std::optional<Checkpoint> checkpoint;
  bool operator==(const Item&) const = default;
};

struct Document {
  StyleSheet styles;
  Background background;
  Layout layout;
  std::vector<Item> items;
  bool operator==(const Document&) const = default;
};

// The style number the view reports for an item: its text style for text runs.
int ItemStyleNo(const Item& item);

// True when clicking the item is a jump: a text run in a jump style, or a hot-spot picture.
bool IsJumpItem(const Document& doc, const Item& item);

// Item numbers of the jumps in document order; the jump id is the index into this list.
std::vector<int> JumpItems(const Document& doc);

// Item numbers of the items that carry a checkpoint, in document order; the checkpoint
// number is the index into this list.
std::vector<int> CheckpointItems(const Document& doc);

// Empty when every style, list and level reference is in range, every picture is in a known
// format and the first item starts a paragraph; otherwise a short description of the first fault.
std::string CheckDocument(const Document& doc);

}  // namespace brenquil
