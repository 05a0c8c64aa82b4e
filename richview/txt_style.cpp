/*
 * Builds the style sheet that note views start with: TxtStyle fills a StyleSheet with eleven text
 * styles, eight paragraph styles, one bullet list style and the view's hover, checkpoint and
 * page-break colours. Each style's position in its vector is the number that the TxtStyleText and
 * TxtStylePara enums in the header give it, so the push order must match those enums. The helpers
 * Text, Para and Boxed set the shared defaults, and each style then changes only the fields that
 * make it different.
 */
#include "richview/txt_style.h"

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

// Every text style starts black in the given face at size 10 unless a size is passed; all other
// fields keep TextStyle's defaults.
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
  // Push order fixes the numbers: "Normal" lands at 0 (kTextNormal) and "Keywords" at 10
  // (kTextKeywords), so inserting a style in the middle shifts every later number.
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
  // Both jump styles set isJump, which the view turns into an anchor format; this one also carries
  // its own colours for hovering and a Help cursor.
  colored.isJump = true, colored.jumpCursor = JumpCursor::Help;
  v.push_back(colored);
  auto symbols = Text("Symbols", "Symbol");
  symbols.bold = true, symbols.color = kSymbolBrown, symbols.protectedText = true;
  v.push_back(symbols);
  auto subscript = Text("Subscript", "Arial", 9);
  // The view reads only the sign of the shift: below zero is drawn as subscript and above zero as
  // superscript, whatever the size of the value.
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

// Every paragraph style gets line spacing 130, which BlockFormatFor passes on as a proportional
// line height of 130 %.
ParaStyle Para(const char* name, Alignment a = Alignment::Left) {
  ParaStyle p;
  p.name = name;
  p.alignment = a;
  p.lineSpacing = 130;
  return p;
}

// A centred paragraph with equal side indents and equal space above and below; for example,
// Boxed("Framed", 20, 5) gives indents of 20 and spacing of 5.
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
  caption.border.bottom = false;
  caption.background = Color::system(SystemColor::ActiveCaption);
  // Points at index 7, the style pushed just below. The caption has no bottom border and the
  // workspace has no top border, so the two paragraphs read as one box.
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

// The single list style, "Bullets", ends up at list index 0 and has one bullet level set in the
// Symbol face.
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

}  // namespace brenquil
