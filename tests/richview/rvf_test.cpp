// RVF: a round trip of every item kind, a document built byte by byte from the layout in
// docs/rvf.md, and malformed inputs that must each fail cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "richview/core/rvf.h"
#include "richview/core/rvf_bytes.h"
#include "richview/core/txt_style.h"

namespace brenquil {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Smallest files of each format that pass signature detection; the model does not decode them.
const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
const Bytes kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
// Only the first two bytes are set; the rest of the 30 bytes stay zero.
Bytes Bmp() {
  Bytes b(30, 0);
  b[0] = 'B', b[1] = 'M';
  return b;
}

Item Run(const std::string& text, int style, bool starts = false) {
  Item it;
  it.kind = ItemKind::Text;
  it.text = text;
  it.textStyle = style;
  it.startsParagraph = starts;
  return it;
}

// Builds one item of each kind, with optional fields set and a non-default background and layout,
// so a round trip touches every field. The items in order are a heading with a checkpoint and page
// break, a jump, a break, a picture, a hot picture, a BMP picture, a list button and a check box.
Document EveryKind() {
  Document doc;
  doc.styles = TxtStyle();
  doc.background.style = BackgroundStyle::TiledScrolling;
  doc.background.color = Color::rgb(0x123456);
  doc.background.picture = kJpeg;
  doc.layout = Layout{10, 20, 30, 40};
  Item heading = Run("Überschrift 标题", kTextHeading, true);
  heading.checkpoint = Checkpoint{"top", "Top"};
  heading.pageBreakBefore = true;
  doc.items.push_back(heading);
  Item link = Run("jump", kTextJump);
  link.tag = "@02$3|0|3|7|N2|";
  link.hint = "goes there";
  doc.items.push_back(link);
  Item br;
  br.kind = ItemKind::Break;
  doc.items.push_back(br);
  Item pic;
  pic.kind = ItemKind::Picture;
  pic.picture = kPng;
  pic.width = 32, pic.height = 16;
  pic.tag = "@06$Hello";
  pic.startsParagraph = true;
  pic.paraStyle = kParaCentered;
  doc.items.push_back(pic);
  Item hot;
  hot.kind = ItemKind::HotPicture;
  hot.picture = kGif;
  hot.tag = "@01$top";
  doc.items.push_back(hot);
  // Copies the picture item's size, tag and paragraph style, then continues that picture's
  // paragraph instead of starting one.
  Item bmp = pic;
  bmp.picture = Bmp();
  bmp.startsParagraph = false;
  doc.items.push_back(bmp);
  Item button;
  button.kind = ItemKind::Button;
  button.text = "Open";
  button.tag = "@04$a.doc";
  button.startsParagraph = true;
  button.listStyle = 0;
  button.listNumber = 3;
  doc.items.push_back(button);
  Item box;
  box.kind = ItemKind::CheckBox;
  box.text = "Done";
  box.tag = "1";
  box.checked = true;
  // A checkpoint with an empty tag and name still counts: CheckpointItems lists this item, 7.
  box.checkpoint = Checkpoint{"", ""};
  doc.items.push_back(box);
  return doc;
}

TEST(Rvf, RoundTripKeepsEveryItemKindAndStyle) {
  const Document doc = EveryKind();
  // CheckDocument returns an empty string for a consistent document.
  ASSERT_EQ(CheckDocument(doc), "");
  const Bytes bytes = WriteRvf(doc);
  const Result<Document> r = ReadRvf(bytes.data(), bytes.size());
  ASSERT_TRUE(r.ok()) << r.error().what();
  const Document& back = r.value();
  EXPECT_EQ(back.styles, doc.styles);
  EXPECT_EQ(back.background, doc.background);
  EXPECT_EQ(back.layout, doc.layout);
  ASSERT_EQ(back.items.size(), doc.items.size());
  for (std::size_t i = 0; i < doc.items.size(); ++i) EXPECT_EQ(back.items[i], doc.items[i]) << "item " << i;
  // Writing the read document yields identical bytes, so the read loses nothing and the writer's
  // output is fixed for a given document.
  EXPECT_EQ(WriteRvf(back), bytes);
}

// A document written field by field from the layout table: one text style, one paragraph
// style, no list style, one text item with a checkpoint.
struct Fixture {
  // Each field is a value that a malformed-input row can change; build writes them in a fixed
  // order, and the defaults give a valid document.
  std::string magic = "BRVF";
  std::uint16_t version = 1;
  std::uint32_t textStyleCount = 1;
  std::int32_t fontSize = 10;
  std::uint32_t textColor = 0x00FF0000;
  std::uint32_t itemCount = 1;
  std::uint8_t kind = 0;
  // Flags value 4 alone triggers "first item does not start a paragraph" below, so bit 1 is the
  // paragraph-start flag.
  std::uint8_t itemFlags = 1 | 4;
  std::int32_t paraStyle = 0;
  std::int32_t textStyle = 0;
  // A length of 3 runs one byte past "Hi" into the following data; the row expects the read to end
  // as "truncated".
  std::uint32_t textLength = 2;  // of "Hi"
  Bytes picture = kPng;          // used when kind is a picture
  std::int32_t pictureWidth = 0;
  std::string end = "END.";
  Bytes trailing;

  Bytes build() const {
    rvf::ByteWriter w;
    w.raw(magic.data(), 4);
    w.u16(version);
    w.u16(0);
    for (std::uint32_t c : {0xFF0000u, 0x000080u, 0xA6CAF0u, 0x000080u}) w.u32(c);
    w.u8(1);
    w.u32(textStyleCount);
    w.str("Normal"), w.str("Arial"), w.i32(fontSize), w.u8(1 /*bold*/);
    w.u32(textColor), w.u32(0x01000000), w.u32(0x01000000), w.u32(0x01000000);
    w.u8(4 /*unicode*/), w.u8(0), w.i32(0);
    w.u32(1);
    w.str("Left"), w.u8(0);
    // The last of these six values, 130, is read back as the paragraph style's line spacing.
    for (int v : {0, 0, 0, 0, 0, 130}) w.i32(v);
    w.u8(0), w.i32(1), w.i32(0), w.u8(15), w.u32(0), w.u32(0x01000000), w.i32(-1);
    w.u32(0);                     // list styles
    w.u32(0x02000000), w.u8(0);   // background: window colour, no picture style
    w.u32(0);                     // no picture
    for (int m : {5, 5, 5, 5}) w.i32(m);
    w.u32(itemCount);
    w.u8(kind), w.u8(itemFlags), w.i32(paraStyle), w.i32(-1), w.i32(0), w.i32(0);
    // A text item writes its style, length and raw bytes, and a picture or hot picture (kinds 2
    // and 3) writes its width, a second int and the blob. Any other kind writes no body here.
    if (kind == 0) {
      w.i32(textStyle);
      w.u32(textLength);
      w.raw("Hi", 2);
    } else if (kind == 2 || kind == 3) {
      w.i32(pictureWidth), w.i32(0), w.blob(picture);
    }
    // The tag and hint strings, then the checkpoint's tag and name.
    w.str("tag"), w.str("");
    w.str("cp"), w.str("Name");
    w.raw(end.data(), end.size());
    // Bytes appended after the end mark let a row check that trailing data is rejected.
    w.raw(trailing.data(), trailing.size());
    return w.take();
  }
};

TEST(Rvf, ReadsADocumentBuiltFromTheLayoutTable) {
  const Bytes bytes = Fixture{}.build();
  const Result<Document> r = ReadRvf(bytes.data(), bytes.size());
  ASSERT_TRUE(r.ok()) << r.error().what();
  const Document& doc = r.value();
  ASSERT_EQ(doc.styles.textStyles.size(), 1u);
  EXPECT_TRUE(doc.styles.textStyles[0].bold);
  EXPECT_EQ(doc.styles.textStyles[0].color, Color::rgb(0xFF0000));
  EXPECT_EQ(doc.styles.paraStyles[0].lineSpacing, 130);
  // The colour 0x02000000 written above comes back as the system Window colour.
  EXPECT_EQ(doc.background.color, Color::system(SystemColor::Window));
  ASSERT_EQ(doc.items.size(), 1u);
  EXPECT_EQ(doc.items[0].text, "Hi");
  EXPECT_EQ(doc.items[0].tag, "tag");
  ASSERT_TRUE(doc.items[0].checkpoint.has_value());
  EXPECT_EQ(doc.items[0].checkpoint->name, "Name");
  // Reading and rewriting the hand-built bytes gives them back unchanged.
  EXPECT_EQ(WriteRvf(doc), bytes);  // the writer produces the same bytes
}

struct Malformed {
  const char* name;
  std::function<void(Fixture&)> change;
  const char* error;
};

class RvfMalformed : public ::testing::TestWithParam<Malformed> {};

// Each row changes one Fixture field. Reading must then fail with ErrorKind::Document and that
// exact message, and value() on the failed result throws Error.
TEST_P(RvfMalformed, FailsCleanly) {
  Fixture f;
  GetParam().change(f);
  const Bytes bytes = f.build();
  const Result<Document> r = ReadRvf(bytes.data(), bytes.size());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Document);
  EXPECT_EQ(r.error().message(), GetParam().error);
  EXPECT_THROW((void)r.value(), Error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RvfMalformed,
    ::testing::Values(
        Malformed{"BadMagic", [](Fixture& f) { f.magic = "RVF1"; }, "not an RVF document"},
        Malformed{"NewerVersion", [](Fixture& f) { f.version = 2; }, "unsupported RVF version"},
        Malformed{"HugeStyleCount", [](Fixture& f) { f.textStyleCount = 0xFFFFFFFF; }, "truncated"},
        Malformed{"HugeItemCount", [](Fixture& f) { f.itemCount = 0x10000000; }, "truncated"},
        Malformed{"StringLongerThanInput", [](Fixture& f) { f.textLength = 0xFFFFFFF0; }, "truncated"},
        Malformed{"StringOneTooLong", [](Fixture& f) { f.textLength = 3; }, "truncated"},
        Malformed{"UnknownItemKind", [](Fixture& f) { f.kind = 6; }, "unknown item kind"},
        Malformed{"UnknownItemFlags", [](Fixture& f) { f.itemFlags = 0x11; }, "unknown item flags"},
        Malformed{"PictureNotAPicture",
                  [](Fixture& f) { f.kind = 2, f.picture = {'T', 'I', 'F', 'F', 0, 0, 0, 0}; },
                  "picture in an unknown format"},
        Malformed{"HugePictureSize", [](Fixture& f) { f.kind = 2, f.pictureWidth = 10001; }, "bad picture size"},
        Malformed{"EmptyHotPicture", [](Fixture& f) { f.kind = 3, f.picture.clear(); },
                  "picture in an unknown format"},
        Malformed{"TextStyleOutOfRange", [](Fixture& f) { f.textStyle = 1; }, "text style out of range"},
        Malformed{"NegativeParaStyle", [](Fixture& f) { f.paraStyle = -1; }, "paragraph style out of range"},
        Malformed{"FirstItemMidParagraph", [](Fixture& f) { f.itemFlags = 4; },
                  "first item does not start a paragraph"},
        Malformed{"ZeroFontSize", [](Fixture& f) { f.fontSize = 0; }, "bad font size"},
        Malformed{"UnknownColourKind", [](Fixture& f) { f.textColor = 0x05000000; }, "bad colour"},
        Malformed{"NoEndMark", [](Fixture& f) { f.end = "ENDX"; }, "missing end mark"},
        Malformed{"TrailingBytes", [](Fixture& f) { f.trailing = {0}; }, "bytes after the end mark"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every strict prefix, from empty up to one byte short, must fail to read.
TEST(Rvf, EveryTruncationFails) {
  const Bytes bytes = WriteRvf(EveryKind());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // A copy of exactly n bytes, so a read past the end shows under the address sanitizer.
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(ReadRvf(prefix.data(), prefix.size()).ok()) << "length " << n;
  }
}

// Any single damaged byte either fails to read or gives a document the view can trust.
TEST(Rvf, DamagedBytesNeverGiveAnInconsistentDocument) {
  const Bytes bytes = WriteRvf(EveryKind());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Each byte is damaged three ways: its lowest bit, its highest bit, and all bits flipped.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      Bytes damaged = bytes;
      damaged[i] ^= flip;
      const Result<Document> doc = ReadRvf(damaged.data(), damaged.size());
      // A damaged file may still read; if it does, the result must pass CheckDocument.
      if (doc) {
        EXPECT_EQ(CheckDocument(doc.value()), "") << "byte " << i;
      }
    }
  }
}

TEST(TxtStyleSheet, MatchesTheListedStyles) {
  const StyleSheet s = TxtStyle();
  ASSERT_EQ(s.textStyles.size(), 11u);
  ASSERT_EQ(s.paraStyles.size(), 8u);
  ASSERT_EQ(s.listStyles.size(), 1u);
  // The trailing space in "Jump Colored " is part of the expected name.
  const char* textNames[] = {"Normal", "Heading", "Subheading", "Courier", "Jump", "Jump Colored ",
                             "Symbols", "Subscript", "Superscript", "Vector", "Keywords"};
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(s.textStyles[i].name, textNames[i]);
  const char* paraNames[] = {"Left", "Left Indent", "Centered", "Right", "Justify", "Framed",
                             "Window Caption", "Window Workspace"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s.paraStyles[i].name, paraNames[i]);
    EXPECT_EQ(s.paraStyles[i].lineSpacing, 130);
  }
  // Spot checks of the details a renderer relies on.
  const TextStyle& colored = s.textStyles[kTextJumpColored];
  EXPECT_TRUE(colored.isJump);
  EXPECT_EQ(colored.jumpCursor, JumpCursor::Help);
  EXPECT_EQ(colored.hoverColor, Color::rgb(0xFFFF00));
  EXPECT_EQ(colored.hoverBackColor, Color::rgb(0x000000));
  EXPECT_EQ(s.textStyles[kTextSymbols].color, Color::rgb(0x804000));
  EXPECT_TRUE(s.textStyles[kTextSymbols].protectedText);
  EXPECT_EQ(s.textStyles[kTextSubscript].verticalShift, -50);
  EXPECT_TRUE(s.textStyles[kTextVector].overline);
  EXPECT_EQ(s.paraStyles[kParaWindowCaption].nextParaStyle, kParaWindowWorkspace);
  EXPECT_FALSE(s.paraStyles[kParaWindowCaption].border.bottom);
  EXPECT_FALSE(s.paraStyles[kParaWindowWorkspace].border.top);
  EXPECT_EQ(s.paraStyles[kParaFramed].border.offset, 2);
  EXPECT_EQ(s.listStyles[0].name, "Bullets");
  EXPECT_EQ(s.listStyles[0].levels.size(), 1u);
  EXPECT_EQ(s.listStyles[0].levels[0].leftIndent, 24);
  EXPECT_EQ(s.listStyles[0].levels[0].fontName, "Symbol");
}

TEST(JumpsAndCheckpoints, NumberedInDocumentOrder) {
  const Document doc = EveryKind();
  // The jumps are the jump text at item 1 and the hot picture at item 4; the checkpoints are items
  // 0 and 7, including the empty one.
  EXPECT_EQ(JumpItems(doc), (std::vector<int>{1, 4}));
  EXPECT_EQ(CheckpointItems(doc), (std::vector<int>{0, 7}));
  EXPECT_EQ(ItemStyleNo(doc.items[3]), kStylePicture);
}

}  // namespace
}  // namespace brenquil
