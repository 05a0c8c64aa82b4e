/*
 * Builds the default style sheet from fixed tables of text, paragraph and list styles, and maps
 * font family names to lists of fallback faces. TextStyles and ParaStyles push styles in the order
 * that the TxtStyleText and TxtStylePara numbers name them, so each enum value picks the style
 * built at that position. Inserting or reordering an entry shifts every number after it.
 * FaceKindOf classifies a family by substrings of its lower-cased name, and FallbackFaces returns
 * one static list per kind.
 */
#include "richview/core/txt_style.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace brenquil {

namespace {

constexpr Color kBlack = Color::rgb(0x000000);
constexpr Color kWhite = Color::rgb(0xFFFFFF);
constexpr Color kBlue = Color::rgb(0x0000FF);
constexpr Color kNavy = Color::rgb(0x000080);
constexpr Color kMaroon = Color::rgb(0x800000);
constexpr Color kRed = Color::rgb(0xFF0000);
constexpr Color kYellow = Color::rgb(0xFFFF00);
// The sheet names this colour by its platform value 16512 (0x004080, blue-green-red order).
constexpr Color kSymbolBrown = Color::rgb(0x804000);

// Starts from a default TextStyle and sets only the name, font, size and black text; each caller
// then changes the rest.
TextStyle Text(const char* name, const char* font, int size = 10) {
  TextStyle t;
  t.name = name;
  t.fontName = font;
  t.size = size;
  t.color = kBlack;
  return t;
}

std::vector<TextStyle> TextStyles() {
  std::vector<TextStyle> v;
  v.push_back(Text("Normal", "Arial"));
  auto heading = Text("Heading", "Arial", 20);
  heading.bold = true, heading.color = kBlue;
  v.push_back(heading);
  auto sub = Text("Subheading", "Arial", 14);
  sub.bold = true, sub.color = kNavy;
  v.push_back(sub);
  auto courier = Text("Courier", "Courier New");
  courier.italic = true, courier.color = kMaroon;
  v.push_back(courier);
  auto jump = Text("Jump", "Arial");
  jump.underline = true, jump.color = kNavy, jump.hoverColor = kRed, jump.isJump = true;
  v.push_back(jump);
  auto colored = Text("Jump Colored ", "Times New Roman", 12);
  colored.underline = true, colored.color = kWhite, colored.backColor = kBlue;
  colored.hoverColor = kYellow, colored.hoverBackColor = kBlack;
  colored.isJump = true, colored.jumpCursor = JumpCursor::Help;
  v.push_back(colored);
  auto symbols = Text("Symbols", "Symbol");
  symbols.bold = true, symbols.color = kSymbolBrown, symbols.protectedText = true;
  v.push_back(symbols);
  auto subscript = Text("Subscript", "Arial", 9);
  // The reader keeps verticalShift between -100 and 100; these two styles use half of that range,
  // one in each direction.
  subscript.verticalShift = -50;
  v.push_back(subscript);
  auto superscript = Text("Superscript", "Arial", 9);
  superscript.verticalShift = 50;
  v.push_back(superscript);
  auto vector = Text("Vector", "Arial", 12);
  vector.bold = true, vector.overline = true;
  v.push_back(vector);
  auto keywords = Text("Keywords", "Arial");
  keywords.italic = true, keywords.color = kMaroon;
  v.push_back(keywords);
  return v;
}

ParaStyle Para(const char* name, Alignment a = Alignment::Left) {
  ParaStyle p;
  p.name = name;
  p.alignment = a;
  p.lineSpacing = 130;
  return p;
}

// Centred, with equal left and right indents and equal space before and after. Framed, Window
// Caption and Window Workspace are all built on it.
ParaStyle Boxed(const char* name, int indent, int space) {
  ParaStyle p = Para(name, Alignment::Center);
  p.leftIndent = p.rightIndent = indent;
  p.spaceBefore = p.spaceAfter = space;
  return p;
}

std::vector<ParaStyle> ParaStyles() {
  std::vector<ParaStyle> v;
  v.push_back(Para("Left"));
  auto indent = Para("Left Indent");
  indent.leftIndent = 50;
  v.push_back(indent);
  v.push_back(Para("Centered", Alignment::Center));
  v.push_back(Para("Right", Alignment::Right));
  auto justify = Para("Justify", Alignment::Justify);
  justify.firstIndent = 30;
  v.push_back(justify);
  auto framed = Boxed("Framed", 20, 5);
  framed.border.style = BorderStyle::Single;
  framed.border.offset = 2;
  v.push_back(framed);
  auto caption = Boxed("Window Caption", 10, 10);
  caption.border.style = BorderStyle::Thick;
  caption.border.width = 3;
  // The caption turns off its bottom side and the workspace its top side, so a caption paragraph
  // followed by a workspace paragraph has no border line between them.
  caption.border.bottom = false;
  caption.background = Color::system(SystemColor::ActiveCaption);
  // Refers to the workspace by its enum number, which only holds while Window Workspace stays at
  // index 7.
  caption.nextParaStyle = kParaWindowWorkspace;
  v.push_back(caption);
  auto workspace = Boxed("Window Workspace", 10, 10);
  workspace.border.style = BorderStyle::Thick;
  workspace.border.width = 3;
  workspace.border.top = false;
  workspace.background = Color::system(SystemColor::ButtonFace);
  v.push_back(workspace);
  return v;
}

}  // namespace

StyleSheet TxtStyle() {
  StyleSheet s;
  s.textStyles = TextStyles();
  s.paraStyles = ParaStyles();
  ListStyle bullets;
  bullets.name = "Bullets";
  ListLevel level;
  level.kind = ListKind::Bullet;
  level.leftIndent = 24;
  level.fontName = "Symbol";
  bullets.levels.push_back(level);
  s.listStyles.push_back(bullets);
  s.hoverColor = kRed;
  s.checkpointColor = kNavy;
  s.checkpointEventColor = Color::rgb(0xA6CAF0);  // sky blue
  s.pageBreakColor = kNavy;
  s.selectionAsLines = true;
  return s;
}

// Tests substrings of the lower-cased name in a fixed order. Mono names come first, so "DejaVu
// Sans Mono" is Mono even though it contains "sans". Next come sans and hei, so "WenQuanYi Zen
// Hei" is Sans. Serif names come last, so "Times New Roman" is Serif. Any name that matches none
// of these is Sans.
FaceKind FaceKindOf(std::string_view family) {
  std::string name(family);
  // The cast to unsigned char keeps std::tolower defined for the bytes of UTF-8 letters; the CJK
  // parts below are matched against those raw bytes.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto has = [&name](std::string_view part) { return name.find(part) != std::string::npos; };
  static constexpr std::array<std::string_view, 5> kMono = {"mono", "courier", "consol", "fixed", "typewriter"};
  if (std::any_of(kMono.begin(), kMono.end(), has)) return FaceKind::Mono;
  if (has("sans") || has("hei") || has("黑")) return FaceKind::Sans;
  static constexpr std::array<std::string_view, 18> kSerif = {
      "serif", "times", "roman", "georgia", "garamond", "palatino", "antiqua", "cambria", "baskerville",
      "simsun", "song", "ming", "kai", "fang", "mincho", "宋", "明", "楷"};
  if (std::any_of(kSerif.begin(), kSerif.end(), has)) return FaceKind::Serif;
  return FaceKind::Sans;
}

// The lists are function statics, built on the first call and returned by reference, so callers
// may keep the reference for the rest of the program. Any kind other than Serif or Mono gets the
// sans list.
const std::vector<std::string>& FallbackFaces(FaceKind kind) {
  // Latin letters from DejaVu: the PDF writer maps Noto CJK's own digits and spaces to no text,
  // so an exported note would lose them. Chinese letters from Noto CJK in its simplified forms
  // (left to itself, fontconfig picks the Japanese ones), WenQuanYi and AR PL where it is missing.
  static const std::vector<std::string> kSans = {"DejaVu Sans", "Noto Sans CJK SC", "WenQuanYi Zen Hei"};
  static const std::vector<std::string> kSerif = {"DejaVu Serif", "Noto Serif CJK SC", "AR PL UMing CN"};
  static const std::vector<std::string> kMono = {"DejaVu Sans Mono", "Noto Sans Mono CJK SC", "WenQuanYi Zen Hei Mono"};
  switch (kind) {
    case FaceKind::Serif: return kSerif;
    case FaceKind::Mono: return kMono;
    case FaceKind::Sans: break;
  }
  return kSans;
}

}  // namespace brenquil
