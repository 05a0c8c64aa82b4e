// Markdown notes to item lists: small inputs and the items they give.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "richview/core/markdown_html.h"
#include "richview/core/markdown_import.h"
#include "richview/core/txt_style.h"

namespace brenquil {
namespace {

// Checks markdown import by turning each imported document into a one-line text form with Describe
// and comparing it with an expected string, row by row. Options supplies a loader that serves an
// in-memory map of paths under the "notes" folder and can record every path asked for, so tests
// can see which picture files the importer tried to read. kPng is the content served as a picture
// file and expected back unchanged as picture data. TextAtEndOfMemory places input just before an
// unreadable page to catch reads past the end. The last test checks the entity and anchor helpers
// on their own.
const std::vector<std::uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};

// One item as text: "¶<para>" when it starts a paragraph, then page break, list marker,
// checkpoint, the item itself, {tag} and (hint).
std::string Describe(const Document& doc, const Item& it) {
  std::string s;
  // The parts always come in this fixed order, so expected strings must list paragraph mark, page
  // break, list marker and checkpoint in that order.
  if (it.startsParagraph) s += "¶" + std::to_string(it.paraStyle) + " ";
  if (it.pageBreakBefore) s += "--- ";
  if (it.listStyle >= 0) {
    // listStyle indexes the document's list styles, and any negative value means the item is not
    // in a list.
    const ListStyle& list = doc.styles.listStyles[static_cast<std::size_t>(it.listStyle)];
    // One '>' per nesting level comes before the marker: a level 1 bullet gives ">* ", and a level
    // 0 numbered item with listNumber 2 gives "2. ".
    s += std::string(it.listLevel, '>');
    s += list.levels[static_cast<std::size_t>(it.listLevel)].kind == ListKind::Bullet
             ? std::string("* ") : std::to_string(it.listNumber) + ". ";
  }
  if (it.checkpoint) s += "#" + it.checkpoint->tag + " ";
  switch (it.kind) {
    // textStyle indexes the text styles, and the style name comes before the quoted text, e.g.
    // "Normal Bold'bold'".
    case ItemKind::Text: s += doc.styles.textStyles[static_cast<std::size_t>(it.textStyle)].name + "'" + it.text + "'"; break;
    case ItemKind::Break: s += "BR"; break;
    case ItemKind::Picture: s += "PIC"; break;
    case ItemKind::HotPicture: s += "HOTPIC"; break;
    case ItemKind::Button: s += "BUTTON'" + it.text + "'"; break;
    case ItemKind::CheckBox: s += "CHECK'" + it.text + "'" + (it.checked ? "+" : "-"); break;
  }
  if (!it.tag.empty()) s += "{" + it.tag + "}";
  if (!it.hint.empty()) s += "(" + it.hint + ")";
  return s;
}

std::string Describe(const Document& doc) {
  std::string s;
  // " | " goes only between items, so an empty document gives "", as the Empty row expects.
  for (const Item& it : doc.items) s += (s.empty() ? "" : " | ") + Describe(doc, it);
  return s;
}

MarkdownOptions Options(std::map<std::string, std::vector<std::uint8_t>> files,
                        std::vector<std::string>* asked = nullptr) {
  MarkdownOptions o;
  o.baseFolder = "notes";
  // The map is captured by value, so the loader stays valid after Options returns; a non-null
  // asked must outlive the loader.
  o.loadFile = [files, asked](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
    // The path is recorded before the lookup, so paths with no file are listed too.
    if (asked) asked->push_back(path);
    const auto f = files.find(path);
    if (f == files.end()) return std::nullopt;
    return f->second;
  };
  return o;
}

struct Row {
  const char* name;
  const char* markdown;
  const char* items;
};

class MarkdownRows : public ::testing::TestWithParam<Row> {};

TEST_P(MarkdownRows, GiveTheseItems) {
  const auto result = ImportMarkdown(GetParam().markdown, Options({{"notes/pic.png", kPng}}));
  EXPECT_EQ(Describe(result.doc), GetParam().items);
  // Besides matching the expected items, each imported document must make CheckDocument report
  // nothing.
  EXPECT_EQ(CheckDocument(result.doc), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MarkdownRows,
    ::testing::Values(
        Row{"Empty", "", ""},
        Row{"HeadingAndEmphasis", "# Title\n\nHello *world* and **bold**",
            "¶0 Heading'Title' | ¶0 Normal'Hello ' | Normal Italic'world' | Normal' and ' | Normal Bold'bold'"},
        Row{"Subheadings", "## Sub\n### Third", "¶0 Subheading'Sub' | ¶0 Subheading'Third'"},
        Row{"SoftBreakEntityStrike", "a\nb &amp; ~~c~~", "¶0 Normal'a b & ' | Normal Strike'c'"},
        Row{"HardBreak", "line  \nnext", "¶0 Normal'line' | BR | Normal'next'"},
        // Link destinations become tags unchanged, titles become hints.
        Row{"LinkTagsAndHints",
            "[go](@02$3|0|3|7|N2|) [tip](<@05$line one/rline two> \"hover\") [f](c:\\readme.txt)",
            "¶0 Jump'go'{@02$3|0|3|7|N2|} | Normal' ' | Jump'tip'{@05$line one/rline two}(hover) | Normal' ' | "
            "Jump'f'{c:\\readme.txt}"},
        Row{"EmphasisInsideLink", "[**strong** link](@01$top)", "¶0 Jump Bold'strong'{@01$top} | Jump' link'{@01$top}"},
        // Named anchors become checkpoints on the next item.
        Row{"NamedAnchors", "<a name=\"intro\"></a>Intro\n\nText <a id='mid'></a>more",
            "¶0 #intro Normal'Intro' | ¶0 Normal'Text ' | #mid Normal'more'"},
        Row{"AnchorAtTheEnd", "Text\n\n<a name=\"end\"></a>", "¶0 Normal'Text' | ¶0 #end Normal''"},
        Row{"BulletAndNumberedLists", "- a\n- b\n\n1. x\n1. y",
            "¶0 * Normal'a' | ¶0 * Normal'b' | ¶0 1. Normal'x' | ¶0 2. Normal'y'"},
        Row{"NestedList", "3. c\n   - nested", "¶0 3. Normal'c' | ¶0 >* Normal'nested'"},
        Row{"ListItemParagraph", "- first\n\n  second paragraph", "¶0 * Normal'first' | ¶1 Normal'second paragraph'"},
        Row{"Quote", "> quoted", "¶1 Normal'quoted'"},
        Row{"CodeBlockAndCodeSpan", "```\nl1\nl2\n```\nuse `x`",
            "¶1 Courier'l1' | BR | Courier'l2' | ¶0 Normal'use ' | Courier'x'"},
        Row{"Table", "|a|b|\n|---|---|\n|1|2|", "¶0 Normal Bold'a\tb' | ¶0 Normal'1\t2'"},
        Row{"Rule", "a\n\n---\n\nb", "¶0 Normal'a' | ¶0 --- Normal'b'"},
        // Embedded controls: caption and tag.
        Row{"Button", "[Open](<button:@04$a.doc> \"opens a.doc\")", "¶0 BUTTON'Open'{@04$a.doc}(opens a.doc)"},
        Row{"CheckBoxes", "[Done](checkbox:yes) [No](checkbox:0) [T](checkbox:True)",
            "¶0 CHECK'Done'+{1} | Normal' ' | CHECK'No'-{0} | Normal' ' | CHECK'T'+{True}"},
        // Pictures: title is the tag, alt text the hint; inside a link a hot-spot picture.
        Row{"PictureTagAndHint", "![alt](pic.png \"@06$Hello\")", "¶0 PIC{@06$Hello}(alt)"},
        Row{"HotPicture", "[![a](pic.png)](@01$top)", "¶0 HOTPIC{@01$top}(a)"},
        Row{"MissingPictures", "![missing](gone.png) ![up](../pic.png)", "¶0 Normal'[missing] [up]'"}),
    [](const auto& row) { return std::string(row.param.name); });

// Of five picture paths, only the two relative ones beside the note reach the loader; the
// absolute, parent-folder and http ones are never asked for.
TEST(MarkdownImport, PicturesComeOnlyFromBesideTheNote) {
  std::vector<std::string> asked;
  const auto result = ImportMarkdown(
      "![a](img/pic.png) ![b](/etc/passwd) ![c](../x.png) ![d](http://example.com/x.png) ![e](bad.png)",
      Options({{"notes/img/pic.png", kPng}, {"notes/bad.png", {'n', 'o', 't'}}}, &asked));
  EXPECT_EQ(asked, (std::vector<std::string>{"notes/img/pic.png", "notes/bad.png"}));
  // All five paths fail except img/pic.png, which gives four warnings; the fourth is for bad.png,
  // which loads but whose content is not a picture.
  ASSERT_EQ(result.warnings.size(), 4u);
  EXPECT_EQ(result.warnings[3], "picture is not JPEG, PNG, GIF or BMP: bad.png");
  ASSERT_FALSE(result.doc.items.empty());
  EXPECT_EQ(result.doc.items[0].kind, ItemKind::Picture);
  EXPECT_EQ(result.doc.items[0].picture, kPng);
}

// The text placed so its last byte is the last readable byte: a parser that looks one byte
// further faults here instead of reading a neighbour's memory unseen.
class TextAtEndOfMemory {
 public:
  explicit TextAtEndOfMemory(std::string_view text) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages plus one guard page: with 4096-byte pages and a 3-byte text, size_
    // is 8192.
    size_ = (text.size() / page + 2) * page;
    base_ = static_cast<char*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // The last page becomes unreadable, so any access past the text faults.
    mprotect(base_ + size_ - page, page, PROT_NONE);
    // Start is chosen so the text ends on the last byte before the guard page; for 3 bytes and
    // 4096-byte pages it begins at base_ + 4093.
    char* start = base_ + size_ - page - text.size();
    std::memcpy(start, text.data(), text.size());
    view_ = std::string_view(start, text.size());
  }
  // Unmaps the whole region, guard page included.
  ~TextAtEndOfMemory() { munmap(base_, size_); }
  // Copying is deleted so two objects never unmap the same region.
  TextAtEndOfMemory(const TextAtEndOfMemory&) = delete;
  TextAtEndOfMemory& operator=(const TextAtEndOfMemory&) = delete;
  std::string_view view() const { return view_; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0;
  std::string_view view_;
};

TEST(MarkdownImport, NeverReadsPastTheEndOfTheText) {
  // Texts whose parse looks at the byte after the end.
  const struct {
    const char* text;
    const char* items;
  } rows[] = {
      {"1", "¶0 Normal'1'"},
      {"[](", "¶0 Normal'[]('"},
      {"![pic](p", "¶0 Normal'![pic](p'"},
  };
  for (const auto& row : rows) {
    // Each row gets its own guarded region, and the row text labels any failure.
    const TextAtEndOfMemory text(row.text);
    EXPECT_EQ(Describe(ImportMarkdown(text.view(), Options({})).doc), row.items) << row.text;
  }
}

TEST(MarkdownHtml, EntitiesAndAnchors) {
  // Decimal and hexadecimal numeric references both come back as UTF-8 bytes.
  EXPECT_EQ(markdown::DecodeEntity("&#233;"), "\xC3\xA9");
  EXPECT_EQ(markdown::DecodeEntity("&#x4E2D;"), "\xE4\xB8\xAD");
  // A reference to zero gives a fixed replacement sequence rather than a zero byte.
  EXPECT_EQ(markdown::DecodeEntity("&#0;"), "\xEF\xBF\xBD");
  // An unknown named entity is returned unchanged.
  EXPECT_EQ(markdown::DecodeEntity("&bogus;"), "&bogus;");
  // Only <a> tags count, in either case, by name or id, quoted or unquoted; the id on <b> and an
  // <a> with only href give nothing.
  EXPECT_EQ(markdown::AnchorNames("<a name=x><b id=\"no\"><A id='y' href=\"z\"><a href=\"q\">"),
            (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace brenquil
