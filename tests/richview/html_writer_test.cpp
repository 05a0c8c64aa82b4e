// Notes as HTML: what each style becomes in CSS, lists, links, backgrounds and pictures, and
// hostile text through every place the writer puts text, checked on the parsed output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/png_encode.h"
#include "richview/core/html_escape.h"
#include "richview/core/html_writer.h"
#include "richview/core/markdown_import.h"
#include "richview/core/txt_style.h"

namespace brenquil {
namespace {

using Bytes = std::vector<std::uint8_t>;

// kJpeg and kGif carry only leading bytes; the rows expect the writer to recognise them by those
// bytes alone and sink them as "jpg" and "gif". kPng is a real encoded 1×1 picture.
const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
const Bytes kGif = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
const Bytes kPng = EncodePng(RgbaImage{1, 1, {1, 2, 3, 255}});
// A 1 x 1 BMP, 24 bits.
const Bytes kBmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 0};

// Reads as BMP by its first bytes, but its header is zeros.
const Bytes kBrokenBmp = [] {
  // Starts like a BMP, so it is taken for one, but it cannot be decoded; the Pictures test expects
  // its hint in brackets and no sink call.
  Bytes b(40, 0);
  b[0] = 'B', b[1] = 'M';
  return b;
}();

// gtest parameter names allow only letters, digits and '_', so every other byte, including each
// UTF-8 byte, becomes '_'. NameOf appends the row index so names that collapse alike stay
// distinct, e.g. "tiled, scrolling" at index 2 becomes "tiled__scrolling_2".
std::string RowName(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}
template <typename Row>
std::string NameOf(const ::testing::TestParamInfo<Row>& info) {
  return RowName(info.param.name) + "_" + std::to_string(info.index);
}

// Link texts by table; anything else is inert with the text as its target.
class TableResolver : public HtmlLinkResolver {
 public:
  // `asked` records every Resolve call in order, so a test can check that each tag was resolved
  // once and that pop-up links were not resolved at all.
  std::map<std::string, HtmlLink> links;
  std::vector<std::string> asked;
  HtmlLink Resolve(const std::string& linkText) override {
    asked.push_back(linkText);
    const auto it = links.find(linkText);
    return it != links.end() ? it->second : HtmlLink{HtmlLinkKind::Inert, linkText, {}};
  }
};

class ListSink : public HtmlResourceSink {
 public:
  std::vector<std::string> extensions;
  std::string url;  // given instead of "pN.ext" when set
  // Records the extension and returns "p1.jpg", "p2.gif", … numbered by the pictures sunk so far;
  // when `url` is set it returns that instead, which is how hostile picture URLs are fed in.
  std::string AddPicture(std::span<const std::uint8_t>, std::string_view extension) override {
    extensions.emplace_back(extension);
    return url.empty() ? "p" + std::to_string(extensions.size()) + "." + std::string(extension) : url;
  }
};

// A run joins the current paragraph unless `paragraph` is true; Para is the same with a paragraph
// start.
Item Span(std::string text, int style = kTextNormal, bool paragraph = false, std::string tag = {}) {
  Item it;
  it.text = std::move(text);
  it.textStyle = style;
  it.startsParagraph = paragraph;
  it.tag = std::move(tag);
  return it;
}
Item Para(std::string text, int style = kTextNormal) { return Span(std::move(text), style, true); }

// Every document starts from the TxtStyle sheet, so class numbers such as t4 or p0 in the
// expectations are indices into that sheet.
Document Doc(std::vector<Item> items) {
  Document d;
  d.styles = TxtStyle();
  d.items = std::move(items);
  return d;
}

// Each call uses a fresh HtmlStyles, so class numbering starts from that sheet's first
// registration on every write.
std::string Write(const Document& doc, TableResolver& links, ListSink& sink, HtmlFlavor flavor = HtmlFlavor::Html5,
                  const Document* popup = nullptr, std::string caption = {}, std::span<const std::uint8_t> bg = {},
                  std::vector<int> itemAnchors = {}) {
  HtmlStyles styles;
  HtmlNote note;
  note.text = &doc;
  note.popup = popup;
  note.popupCaption = std::move(caption);
  note.background = bg;
  HtmlOptions options;
  options.flavor = flavor;
  options.itemAnchors = std::move(itemAnchors);
  return WriteNoteHtml(note, styles, links, sink, options);
}
std::string Write(const Document& doc) {
  TableResolver links;
  ListSink sink;
  return Write(doc, links, sink);
}
// Registers the sheet and then the note's own class (background, margins), so the returned CSS
// holds both the tN/pN/lN/mN rules and the n0 rule.
std::string Css(const Document& doc) {
  HtmlStyles styles;
  styles.Add(doc.styles);
  styles.NoteClass(doc);
  return styles.Css();
}

// A small XML reader: enough to tell that the output is well-formed and to list its elements
// and attributes with their values decoded. Fails the test on the first fault.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
};
struct Parsed {
  std::vector<Element> elements;
  std::string text;  // all character data, decoded
  std::string error;
};

// The lead byte fixes the sequence length (0xxxxxxx → 1, 110xxxxx → 2, 1110xxxx → 3, 11110xxx →
// 4), and each further byte must be 10xxxxxx. The control check only sees lead bytes, and those
// are single-byte characters whenever they are below 0x80, so it refuses C0 controls other than
// tab, LF and CR, plus DEL.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0x7F) return false;
    i += n;
  }
  return true;
}

// Accepts only &amp; &lt; &gt; &quot; and &#39; (so "a&lt;b" becomes "a<b"); any other entity,
// including &#0;, a stray '&' and a raw '<', records an error.
std::string Decode(std::string_view s, std::string& error) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') error = "raw < in text or attribute";
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const std::size_t end = s.find(';', i);
    if (end == std::string_view::npos) {
      error = "& without ;";
      return out;
    }
    const std::string_view e = s.substr(i + 1, end - i - 1);
    if (e == "amp") out += '&';
    else if (e == "lt") out += '<';
    else if (e == "gt") out += '>';
    else if (e == "quot") out += '"';
    else if (e == "#39") out += '\'';
    else error = "unknown entity &" + std::string(e) + ";";
    i = end;
  }
  return out;
}

// The loop stops as soon as `error` is set. Each element goes into `elements` in document order
// with its attributes decoded, while `open` holds the unclosed element names so a closing tag must
// match the latest one.
Parsed ParseXml(std::string_view x) {
  Parsed p;
  if (!ValidUtf8(x)) p.error = "not UTF-8 or a control character";
  std::vector<std::string> open;
  std::size_t i = 0;
  // Skips an XML declaration up to its "?>"; a doctype is skipped once it is met in the loop.
  if (x.starts_with("<?xml")) i = x.find("?>") + 2;
  while (i < x.size() && p.error.empty()) {
    if (x.substr(i).starts_with("<!DOCTYPE html>")) {
      i += 15;
      continue;
    }
    if (x[i] != '<') {
      const std::size_t end = std::min(x.find('<', i), x.size());
      if (x.substr(i, end - i).find('>') != std::string_view::npos) p.error = "raw > in text";
      p.text += Decode(x.substr(i, end - i), p.error);
      i = end;
      continue;
    }
    const bool closing = x[i + 1] == '/';
    std::size_t j = i + (closing ? 2 : 1);
    std::size_t nameEnd = x.find_first_of(" />", j);
    // The comma operator sets the error and returns the parse so far in one statement.
    if (nameEnd == std::string_view::npos) return p.error = "cut tag", p;
    Element e{std::string(x.substr(j, nameEnd - j)), {}};
    j = nameEnd;
    if (closing) {
      if (open.empty() || open.back() != e.name) p.error = "</" + e.name + "> closes " + (open.empty() ? "nothing" : open.back());
      else open.pop_back();
      i = x.find('>', j) + 1;
      continue;
    }
    // Attributes must be name="value" with a double-quoted value and a space, '>' or '/' after it;
    // a name may not hold quotes, spaces or markup, and naming an attribute twice is an error.
    while (true) {
      while (j < x.size() && x[j] == ' ') ++j;
      if (j >= x.size()) return p.error = "cut tag", p;
      if (x[j] == '>' || x.substr(j).starts_with("/>")) break;
      const std::size_t eq = x.find('=', j);
      if (eq == std::string_view::npos || x[eq + 1] != '"') return p.error = "attribute without a quoted value", p;
      const std::string name(x.substr(j, eq - j));
      if (name.find_first_of(" \"'<>/") != std::string::npos) return p.error = "bad attribute name " + name, p;
      const std::size_t close = x.find('"', eq + 2);
      if (close == std::string_view::npos) return p.error = "unclosed attribute", p;
      if (e.attributes.count(name)) p.error = "attribute twice: " + name;
      e.attributes[name] = Decode(x.substr(eq + 2, close - eq - 2), p.error);
      j = close + 1;
      if (x[j] != ' ' && x[j] != '>' && x[j] != '/') return p.error = "no space after an attribute", p;
    }
    // Only "/>" closes an element on the spot; an HTML5 void tag like <img> would stay open and
    // fail at the end, which is why ExpectHarmless only ever sees XHTML pages.
    const bool selfClosed = x[j] == '/';
    i = j + (selfClosed ? 2 : 1);
    if (!selfClosed) open.push_back(e.name);
    p.elements.push_back(std::move(e));
  }
  if (p.error.empty() && !open.empty()) p.error = "<" + open.back() + "> never closed";
  return p;
}

// What no output may hold, whatever the book says.
void ExpectHarmless(const std::string& page, const std::string& what) {
  const Parsed p = ParseXml(page);
  ASSERT_EQ(p.error, "") << what << "\n" << page;
  for (const Element& e : p.elements) {
    EXPECT_NE(e.name, "script") << what;
    EXPECT_NE(e.name, "iframe") << what;
    for (const auto& [name, value] : e.attributes) {
      EXPECT_FALSE(name.starts_with("on")) << what << ": " << name;
      if (name == "href" || name == "src") {
        const bool relative = !html::HasScheme(value);
        EXPECT_TRUE(relative || html::IsWebUrl(value)) << what << ": " << name << "=" << value;
      }
      if (name == "id") {
        EXPECT_EQ(value.find_first_of(" \t\"'<>&"), std::string::npos) << what;
      }
      if (name == "download") {
        EXPECT_EQ(value.find_first_of("/\\"), std::string::npos) << what;
      }
    }
  }
}

// CSS strings stay strings: outside them, braces balance at depth one and no "<" appears.
std::string CssFault(const std::string& css) {
  // Inside "…" a backslash skips the next byte, and a line end or '<' fails. Outside strings,
  // braces may nest only one deep and never close below zero, and any '<' fails. For example,
  // `.a{content:"}"}` passes because its inner brace is inside a string. The result is "" when
  // nothing is wrong.
  int depth = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '"') {
      for (++i; i < css.size() && css[i] != '"'; ++i) {
        if (css[i] == '\\') ++i;
        else if (css[i] == '\n' || css[i] == '<') return "line end or < in a string";
      }
      if (i >= css.size()) return "unclosed string";
    } else if (c == '{') {
      if (++depth > 1) return "nested braces";
    } else if (c == '}') {
      if (--depth < 0) return "unbalanced }";
    } else if (c == '<') {
      return "< outside a string";
    }
  }
  return depth == 0 ? "" : "unclosed {";
}

// Markup and attribute breakouts, script URLs with mixed case and a leading space, path traversal
// both ways, NUL and control bytes, invalid UTF-8, entities with comment and CDATA openers, and a
// style-element breakout.
const std::string kHostile[] = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(1)>",
    "' onmouseover='alert(1)",
    "javascript:alert(1)",
    " JaVaScRiPt:alert(1)",
    "../../etc/passwd",
    "..\\..\\boot.ini",
    std::string("a\0b\x01\x1F\x7F" "c\xC2\x85" "d", 10),
    "\xC0\xAF\xED\xA0\x80\xFF cut \xE4\xB8",
    "&amp;&#0;&lt;]]><!--",
    "}</style><script>x</script>{",
};

struct Context {
  const char* name;
  // Puts the text somewhere in a note and writes it as an XHTML page.
  std::function<std::string(const std::string&)> write;
};

// Wraps the note in a whole XHTML page so the parser checks a complete document, head included.
std::string Page(const Document& doc, TableResolver& links, ListSink& sink, const Document* popup = nullptr,
                 const std::string& caption = {}) {
  return WriteHtmlPage("note", "book.css", Write(doc, links, sink, HtmlFlavor::Xhtml, popup, caption), HtmlFlavor::Xhtml);
}

// A jump run tagged "@tag" that resolves to the given link, so the text under test lands in the
// link's target or title.
std::string WithLink(HtmlLink link) {
  TableResolver links;
  ListSink sink;
  links.links["@tag"] = std::move(link);
  return Page(Doc({Para("see "), Span("here", kTextJump, false, "@tag")}), links, sink);
}

const Context kContexts[] = {
    {"run text", [](const std::string& t) { TableResolver l; ListSink s; return Page(Doc({Para(t)}), l, s); }},
    {"hint", [](const std::string& t) {
       Document d = Doc({Para("x")});
       d.items[0].hint = t;
       TableResolver l; ListSink s; return Page(d, l, s); }},
    {"picture hint", [](const std::string& t) {
       Item pic;
       pic.kind = ItemKind::Picture;
       pic.picture = kPng;
       pic.hint = t;
       TableResolver l; ListSink s; return Page(Doc({Para("x"), pic}), l, s); }},
    {"button and check box captions", [](const std::string& t) {
       Item button, box;
       button.kind = ItemKind::Button, box.kind = ItemKind::CheckBox;
       button.text = box.text = t;
       button.tag = "@tag";
       TableResolver l; ListSink s; return Page(Doc({Para("x"), button, box}), l, s); }},
    {"checkpoint tag", [](const std::string& t) {
       Document d = Doc({Para("x")});
       d.items[0].checkpoint = Checkpoint{t, t};
       TableResolver l; ListSink s; return Page(d, l, s); }},
    {"anchor link", [](const std::string& t) { return WithLink({HtmlLinkKind::Anchor, t, {}}); }},
    {"page link", [](const std::string& t) { return WithLink({HtmlLinkKind::Page, t, {}}); }},
    {"download link", [](const std::string& t) { return WithLink({HtmlLinkKind::Download, html::PathSegment(t), t}); }},
    {"download URL as given", [](const std::string& t) { return WithLink({HtmlLinkKind::Download, t, t}); }},
    {"web link", [](const std::string& t) { return WithLink({HtmlLinkKind::Web, t, {}}); }},
    {"web link www.", [](const std::string& t) { return WithLink({HtmlLinkKind::Web, "www." + t, {}}); }},
    {"popover text and title", [](const std::string& t) { return WithLink({HtmlLinkKind::Popover, t, t}); }},
    {"inert target", [](const std::string& t) { return WithLink({HtmlLinkKind::Inert, t, {}}); }},
    {"picture URL from the sink", [](const std::string& t) {
       Item pic;
       pic.kind = ItemKind::Picture;
       pic.picture = kPng;
       TableResolver l; ListSink s;
       s.url = t;
       return Page(Doc({Para("x"), pic}), l, s); }},
    {"pop-up caption and text", [](const std::string& t) {
       const Document popup = Doc({Para(t, kTextJump)});
       TableResolver l; ListSink s; return Page(Doc({Para("x")}), l, s, &popup, t); }},
    {"page title and style sheet URL", [](const std::string& t) {
       return WriteHtmlPage(t, t, "<p>x</p>", HtmlFlavor::Xhtml); }},
    {"bullet text", [](const std::string& t) {
       Document d = Doc({Para("x")});
       d.styles.listStyles[0].levels[0].bulletText = t;
       d.items[0].listStyle = 0;
       TableResolver l; ListSink s; return Page(d, l, s); }},
};

class HostileText : public ::testing::TestWithParam<Context> {};

// Every hostile string goes through every context; the first parse fault stops the context's
// checks.
TEST_P(HostileText, EveryContextKeepsItText) {
  for (const std::string& t : kHostile) {
    ExpectHarmless(GetParam().write(t), std::string(GetParam().name) + " with " + t);
  }
}
INSTANTIATE_TEST_SUITE_P(Contexts, HostileText, ::testing::ValuesIn(kContexts), NameOf<Context>);

// Font names from both text styles and list levels must stay inside CSS strings and never close
// the style element.
TEST(HostileText, FontNamesStayCssStrings) {
  for (const std::string& text : kHostile) {
    Document d = Doc({Para("x")});
    d.styles.textStyles[0].fontName = text;
    d.styles.listStyles[0].levels[0].fontName = text;
    const std::string css = Css(d);
    EXPECT_EQ(CssFault(css), "") << text;
    EXPECT_EQ(css.find("</style"), std::string::npos) << text;
  }
}

// Run text escapes '<' and '&', keeps both quote marks literal, and drops NUL. PathSegment encodes
// '/' and the dots of "..": "../x" → "..%2Fx", ".." → "%2E%2E". DownloadName keeps the last part
// after '/' or '\\' and turns '<' and '>' into '_', giving "a_b_.doc"; "../" leaves nothing and
// becomes "download".
TEST(HostileText, RunTextKeepsItsMeaning) {
  const std::string html = Write(Doc({Para("a<b & \"c\" 'd'"), Para(std::string("nul\0here", 8))}));
  EXPECT_NE(html.find("a&lt;b &amp; \"c\" 'd'"), std::string::npos) << html;
  EXPECT_NE(html.find("nulhere"), std::string::npos) << html;
  EXPECT_EQ(html::PathSegment("../x"), "..%2Fx");
  EXPECT_EQ(html::PathSegment(".."), "%2E%2E");
  EXPECT_EQ(html::DownloadName("..\\..\\a<b>.doc"), "a_b_.doc");
  EXPECT_EQ(html::DownloadName("../"), "download");
}

struct StyleRow {
  const char* name;
  std::function<void(StyleSheet&)> change;
  std::string rule;  // expected in the CSS
};

// Rows with an empty change check rules the TxtStyle sheet already holds, such as .t3, .t5 and
// .p4; the others change style 0 and look for its rule.
const StyleRow kStyleRows[] = {
    {"bold italic", [](StyleSheet& s) { s.textStyles[0].bold = s.textStyles[0].italic = true; },
     ".t0{font-family:\"Arial\",\"DejaVu Sans\",\"Noto Sans CJK SC\",\"WenQuanYi Zen Hei\",sans-serif;font-size:10pt;"
     "font-weight:bold;font-style:italic;color:#000000;}"},
    {"underline, strike, overline", [](StyleSheet& s) { s.textStyles[0].underline = s.textStyles[0].strikeOut = s.textStyles[0].overline = true; },
     "text-decoration: underline line-through overline;"},
    {"Chinese serif face", [](StyleSheet& s) { s.textStyles[0].fontName = "宋体"; },
     "font-family:\"宋体\",\"DejaVu Serif\",\"Noto Serif CJK SC\",\"AR PL UMing CN\",serif;"},
    {"monospace face", [](StyleSheet&) {},
     ".t3{font-family:\"Courier New\",\"DejaVu Sans Mono\",\"Noto Sans Mono CJK SC\",\"WenQuanYi Zen Hei Mono\",monospace;"},
    {"face named like a fallback is not repeated", [](StyleSheet& s) { s.textStyles[0].fontName = "DejaVu Sans"; },
     ".t0{font-family:\"DejaVu Sans\",\"Noto Sans CJK SC\",\"WenQuanYi Zen Hei\",sans-serif;"},
    {"size", [](StyleSheet& s) { s.textStyles[0].size = 14; }, "font-size:14pt;"},
    {"colours on a background", [](StyleSheet&) {}, ".t5{font-family:\"Times New Roman\""},
    {"white on blue", [](StyleSheet&) {}, "color:#FFFFFF;background-color:#0000FF;}"},
    {"hover colours of a jump", [](StyleSheet&) {}, "a:hover>.t5{color:#FFFF00;background-color:#000000;}"},
    {"system colour", [](StyleSheet& s) { s.textStyles[0].color = Color::system(SystemColor::WindowText); }, "color:CanvasText;"},
    {"no colour inherits", [](StyleSheet& s) { s.textStyles[0].color = Color::none(); }, "font-size:10pt;}"},
    {"subscript and superscript", [](StyleSheet&) {}, "vertical-align:sub;}"},
    {"superscript", [](StyleSheet&) {}, "vertical-align:super;}"},
    {"paragraph alignment, indents, spacing", [](StyleSheet& s) {
       ParaStyle& p = s.paraStyles[0];
       p.alignment = Alignment::Right, p.leftIndent = 12, p.rightIndent = 3, p.firstIndent = -8;
       p.spaceBefore = 4, p.spaceAfter = 6, p.lineSpacing = 200; },
     ".p0{text-align:right;margin-left:12px;margin-right:3px;margin-top:4px;margin-bottom:6px;text-indent:-8px;line-height:200%;}"},
    {"first-line indent", [](StyleSheet&) {}, ".p4{text-align:justify;margin-left:0;margin-right:0;margin-top:0;margin-bottom:0;text-indent:30px;line-height:130%;}"},
    {"single border with offset", [](StyleSheet&) {},
     "border-left:1px solid #000000;border-top:1px solid #000000;border-right:1px solid #000000;border-bottom:1px solid #000000;padding:2px;"},
    {"thick border without bottom on a system colour", [](StyleSheet&) {},
     "background-color:Highlight;border-left:6px solid #000000;border-top:6px solid #000000;border-right:6px solid #000000;}"},
    {"double border", [](StyleSheet& s) { s.paraStyles[0].border.style = BorderStyle::Double; s.paraStyles[0].border.color = Color::rgb(0x102030); },
     "border-left:3px double #102030;"},
    {"list level", [](StyleSheet& s) { s.listStyles[0].levels[0].markerIndent = 4; },
     ".l0{padding-left:24px;}\n.m0{font-family:\"Symbol\",\"DejaVu Sans\",\"Noto Sans CJK SC\",\"WenQuanYi Zen Hei\",sans-serif;margin-left:-20px;min-width:20px;}"},
    {"page breaks in the sheet's colour", [](StyleSheet& s) { s.pageBreakColor = Color::rgb(0xABCDEF); }, ".bq-break{break-before:page;border-top:1px dashed #ABCDEF}"},
};

class StyleCss : public ::testing::TestWithParam<StyleRow> {};

TEST_P(StyleCss, BecomesItsRule) {
  Document d = Doc({Para("x")});
  GetParam().change(d.styles);
  const std::string css = Css(d);
  EXPECT_NE(css.find(GetParam().rule), std::string::npos) << css;
  EXPECT_EQ(CssFault(css), "");
}
INSTANTIATE_TEST_SUITE_P(Rows, StyleCss, ::testing::ValuesIn(kStyleRows), NameOf<StyleRow>);

// HtmlStyles shares classes across sheets: a style equal to one already added keeps its class
// number. In `other` the new style 0 gets the next unused class, 11, while its old index 4, now
// index 5, still maps to class 4.
TEST(StyleCss, ClassesAreSharedAcrossNotesAndRunsCarryNoInlineStyle) {
  HtmlStyles styles;
  StyleSheet other = TxtStyle();
  TextStyle red = other.textStyles[0];
  red.color = Color::rgb(0xFF0000);
  other.textStyles.insert(other.textStyles.begin(), red);  // style 0 is new, the rest are the same
  const auto& first = styles.Add(TxtStyle());
  EXPECT_EQ(first.text[4], 4);
  const auto second = styles.Add(other);
  EXPECT_EQ(second.text[0], 11);
  EXPECT_EQ(second.text[5], 4);
  Document d = Doc({Para("a"), Span("b", kTextHeading), Para("c", kTextKeywords)});
  TableResolver l;
  ListSink s;
  const std::string html = Write(d, l, s);
  // Runs are styled by class only; no inline style attribute appears.
  EXPECT_EQ(html.find(" style="), std::string::npos) << html;
  EXPECT_NE(html.find("<p class=\"p0\"><span class=\"t0\">a</span><span class=\"t1\">b</span></p>"), std::string::npos) << html;
}

// List 0 (bullets) becomes <ul> and list 1 (decimal) becomes <ol>, with a value attribute. A
// listNumber of 0 counts on from the previous item (3, then 4). A change of list or level opens a
// new <ol>, so "seven" starts its own list at 7 after "inner". The lN and mN classes number each
// list and level pair: l0, then l1 for list 1 level 0, then l2 for level 1.
TEST(Lists, LevelsAndTheNumbersTheDocumentHolds) {
  Document d = Doc({});
  ListStyle numbers;
  numbers.name = "Numbers";
  ListLevel one, two;
  one.kind = two.kind = ListKind::Decimal;
  two.leftIndent = 48;
  numbers.levels = {one, two};
  d.styles.listStyles.push_back(numbers);
  auto item = [](std::string text, int list, int level, int number) {
    Item it = Para(std::move(text));
    it.listStyle = list, it.listLevel = level, it.listNumber = number;
    return it;
  };
  d.items = {item("dot", 0, 0, 0), item("three", 1, 0, 3), item("counts on", 1, 0, 0), item("inner", 1, 1, 1),
             item("seven", 1, 0, 7), Para("after")};
  const std::string html = Write(d);
  const std::string expected =
      "<ul class=\"bq-list\">\n<li class=\"l0\"><p class=\"p0\"><span class=\"bq-marker t0 m0\" aria-hidden=\"true\">\xE2\x80\xA2</span>"
      "<span class=\"t0\">dot</span></p></li>\n</ul>\n"
      "<ol class=\"bq-list\">\n<li class=\"l1\" value=\"3\"><p class=\"p0\"><span class=\"bq-marker t0 m1\" aria-hidden=\"true\">3.</span>"
      "<span class=\"t0\">three</span></p></li>\n"
      "<li class=\"l1\" value=\"4\"><p class=\"p0\"><span class=\"bq-marker t0 m1\" aria-hidden=\"true\">4.</span>"
      "<span class=\"t0\">counts on</span></p></li>\n</ol>\n"
      "<ol class=\"bq-list\">\n<li class=\"l2\" value=\"1\"><p class=\"p0\"><span class=\"bq-marker t0 m2\" aria-hidden=\"true\">1.</span>"
      "<span class=\"t0\">inner</span></p></li>\n</ol>\n"
      "<ol class=\"bq-list\">\n<li class=\"l1\" value=\"7\"><p class=\"p0\"><span class=\"bq-marker t0 m1\" aria-hidden=\"true\">7.</span>"
      "<span class=\"t0\">seven</span></p></li>\n</ol>\n"
      "<p class=\"p0\"><span class=\"t0\">after</span></p>\n";
  EXPECT_NE(html.find(expected), std::string::npos) << html;
}

struct LinkRow {
  const char* name;
  HtmlLink link;
  HtmlFlavor flavor;
  std::vector<std::string> expected;  // in the note's HTML, in order
};

const LinkRow kLinkRows[] = {
    {"checkpoint in this page", {HtmlLinkKind::Anchor, "intro 1", {}}, HtmlFlavor::Html5,
     {"<a class=\"bq-link\" href=\"#c-intro_201\"><span class=\"t4\">here</span></a>"}},
    {"note jump", {HtmlLinkKind::Page, "n2.html#" + HtmlCheckpointId("5"), {}}, HtmlFlavor::Html5,
     {"<a class=\"bq-link\" href=\"n2.html#c-5\">"}},
    {"note jump with a space in its URL", {HtmlLinkKind::Page, "a b.html", {}}, HtmlFlavor::Html5, {"href=\"a%20b.html\""}},
    {"attachment", {HtmlLinkKind::Download, "files/N1/" + html::PathSegment("报告 a.doc"), "报告 a.doc"}, HtmlFlavor::Html5,
     {"href=\"files/N1/%E6%8A%A5%E5%91%8A%20a.doc\" download=\"报告 a.doc\">"}},
    {"web", {HtmlLinkKind::Web, "https://example.org/?a=1&b=2", {}}, HtmlFlavor::Html5,
     {"href=\"https://example.org/?a=1&amp;b=2\" rel=\"noopener noreferrer nofollow\">"}},
    {"mailto", {HtmlLinkKind::Web, "mailto:a@example.org", {}}, HtmlFlavor::Html5, {"href=\"mailto:a@example.org\""}},
    {"www. reads as https", {HtmlLinkKind::Web, "www.example.org", {}}, HtmlFlavor::Html5,
     {"href=\"https://www.example.org\""}},
    {"other schemes are inert", {HtmlLinkKind::Web, "file:///etc/passwd", {}}, HtmlFlavor::Html5,
     {"<span class=\"bq-inert\"><span class=\"t4\">here</span> <span class=\"bq-target\">file:///etc/passwd</span></span>"}},
    {"a page URL with a scheme is inert", {HtmlLinkKind::Page, "javascript:alert(1)", {}}, HtmlFlavor::Html5,
     {"<span class=\"bq-inert\">"}},
    {"program", {HtmlLinkKind::Inert, "c:\\tools\\run.exe", {}}, HtmlFlavor::Html5,
     {"<span class=\"bq-target\">c:\\tools\\run.exe</span>"}},
    {"comment as a footnote", {HtmlLinkKind::Popover, "line one\rline two", "[注释]:"}, HtmlFlavor::Html5,
     {"<a class=\"bq-link\" href=\"#fn-1\" role=\"doc-noteref\">",
      "<aside class=\"bq-footnote\" id=\"fn-1\" role=\"doc-footnote\"><p class=\"bq-footnote-title\">[注释]:</p>"
      "<p>line one<br>line two</p></aside>"}},
    {"comment as an EPUB footnote", {HtmlLinkKind::Popover, "text", {}}, HtmlFlavor::Xhtml,
     {"href=\"#fn-1\" epub:type=\"noteref\"", "<aside class=\"bq-footnote\" id=\"fn-1\" epub:type=\"footnote\" role=\"doc-footnote\"><p>text</p></aside>"}},
    {"no link", {HtmlLinkKind::None, {}, {}}, HtmlFlavor::Html5, {"<span class=\"t0\">see </span><span class=\"t4\">here</span>"}},
};

class LinkKinds : public ::testing::TestWithParam<LinkRow> {};

TEST_P(LinkKinds, KeepTheirMeaning) {
  TableResolver links;
  ListSink sink;
  links.links["@tag"] = GetParam().link;
  const std::string html =
      Write(Doc({Para("see "), Span("here", kTextJump, false, "@tag")}), links, sink, GetParam().flavor);
  // Each search starts where the last one matched, so the expected pieces must appear in order.
  std::size_t at = 0;
  for (const std::string& e : GetParam().expected) {
    at = html.find(e, at);
    ASSERT_NE(at, std::string::npos) << e << "\n" << html;
  }
  // The same note, written again as an XHTML page, must also pass ExpectHarmless for this link
  // kind.
  ExpectHarmless(WriteHtmlPage("t", "", Write(Doc({Para("see "), Span("here", kTextJump, false, "@tag")}), links, sink,
                                              HtmlFlavor::Xhtml), HtmlFlavor::Xhtml), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(Rows, LinkKinds, ::testing::ValuesIn(kLinkRows), NameOf<LinkRow>);

// Adjacent runs and a hot picture with the same tag share one <a>, and a button and run naming one
// comment share footnote fn-1 with no fn-2. The pop-up's own jump stays a plain span, so Resolve
// is asked only once per distinct tag of the note.
TEST(LinkKinds, RunsOfOneLinkShareItAndPopUpLinksDoNothing) {
  TableResolver links;
  ListSink sink;
  links.links["@01$a"] = {HtmlLinkKind::Anchor, "a", {}};
  links.links["@05$c"] = {HtmlLinkKind::Popover, "c", {}};
  Item picture;
  picture.kind = ItemKind::HotPicture;
  picture.picture = kPng;
  picture.tag = "@01$a";
  Item button;
  button.kind = ItemKind::Button;
  button.text = "Go";
  button.tag = "@05$c";
  const Document doc = Doc({Para(""), Span("one ", kTextJump, false, "@01$a"), Span("two", kTextJumpColored, false, "@01$a"),
                            picture, Span(" x"), button, Span("c", kTextJump, false, "@05$c")});
  const Document popup = Doc({Span("jump", kTextJump, true, "@01$a")});
  const std::string html = Write(doc, links, sink, HtmlFlavor::Html5, &popup, "Pop");
  EXPECT_NE(html.find("<a class=\"bq-link\" href=\"#c-a\"><span class=\"t4\">one </span><span class=\"t5\">two</span>"
                      "<img src=\"p1.png\" alt=\"\"></a><span class=\"t0\"> x</span>"),
            std::string::npos) << html;
  // The button and the run after it name one comment: one footnote.
  EXPECT_NE(html.find("<a class=\"bq-link\" href=\"#fn-1\" role=\"doc-noteref\"><span class=\"bq-button\">Go</span>"
                      "<span class=\"t4\">c</span></a>"), std::string::npos) << html;
  EXPECT_EQ(html.find("fn-2"), std::string::npos);
  EXPECT_NE(html.find("<aside class=\"bq-popup n0\" aria-label=\"Pop\">\n<p class=\"bq-popup-caption\">Pop</p>\n"
                      "<p class=\"p0\"><span class=\"t4\">jump</span></p>\n</aside>"), std::string::npos) << html;
  EXPECT_EQ(links.asked, (std::vector<std::string>{"@01$a", "@05$c"}));
}

// Only the first checkpoint of a tag gets an id ("c-x"), and a non-ASCII tag is written as its
// UTF-8 bytes: 名 → c-_E5_90_8D. Requested item anchors give "i-N" before item N once each, even
// when listed twice, and index 9, past the items, is ignored.
TEST(Anchors, FirstCheckpointOfATagAndRequestedItems) {
  Document d = Doc({Para("a"), Para("b"), Span("c"), Para("d")});
  d.items[0].checkpoint = Checkpoint{"x", "x"};
  d.items[2].checkpoint = Checkpoint{"x", "again"};
  d.items[3].checkpoint = Checkpoint{"名", "名"};
  TableResolver l;
  ListSink s;
  const std::string html = Write(d, l, s, HtmlFlavor::Html5, nullptr, {}, {}, {2, 9, 1, 2});
  EXPECT_NE(html.find("<p class=\"p0\"><span id=\"c-x\"></span><span class=\"t0\">a</span></p>\n"
                      "<p class=\"p0\"><span id=\"i-1\"></span><span class=\"t0\">b</span><span id=\"i-2\"></span>"
                      "<span class=\"t0\">c</span></p>\n<p class=\"p0\"><span id=\"c-_E5_90_8D\"></span>"),
            std::string::npos) << html;
  EXPECT_EQ(html.find("i-9"), std::string::npos);
}

TEST(Paragraphs, PageBreaksLineBreaksAndEmptyLines) {
  Document d = Doc({Para("a\r\nb\nc"), Para(""), Para("d")});
  d.items[2].pageBreakBefore = true;
  Item br;
  br.kind = ItemKind::Break;
  d.items.insert(d.items.begin() + 1, br);
  // Each of \r and \n becomes a <br> ("a\r\nb" → "a<br><br>b"), a Break item adds a <br> after the
  // run, an empty paragraph holds a single <br>, and pageBreakBefore adds the bq-break class.
  EXPECT_NE(Write(d).find("<p class=\"p0\"><span class=\"t0\">a<br><br>b<br>c</span><br></p>\n<p class=\"p0\"><br></p>\n"
                          "<p class=\"p0 bq-break\"><span class=\"t0\">d</span></p>"),
            std::string::npos) << Write(d);
}

// `picture` is the document's background and `notePicture` the note's; `sunk` is the extensions
// the sink should receive, in order.
struct BackgroundRow {
  const char* name;
  BackgroundStyle style;
  Bytes picture;
  Bytes notePicture;
  std::string expected;
  std::string css;  // the picture's rule in the style sheet, if it has one
  std::vector<std::string> sunk;
};

// A BMP is converted and sunk as PNG. The note's picture is used only when the document has none,
// and then scrolls. An unreadable picture leaves no class, no rule and no sink call.
const BackgroundRow kBackgroundRows[] = {
    {"none", BackgroundStyle::None, {}, {}, "<div class=\"bq-note n0\">", "", {}},
    {"tiled", BackgroundStyle::Tiled, kJpeg, {}, "<div class=\"bq-note n0 bq-bg-tiled g0\">", ".g0{background-image:url(\"p1.jpg\")}", {"jpg"}},
    {"tiled, scrolling", BackgroundStyle::TiledScrolling, kGif, {}, "n0 bq-bg-scroll g0\"", ".g0{background-image:url(\"p1.gif\")}", {"gif"}},
    {"stretched", BackgroundStyle::Stretched, kPng, {}, "n0 bq-bg-stretched g0\"", ".g0{background-image:url(\"p1.png\")}", {"png"}},
    {"centred BMP as PNG", BackgroundStyle::Centered, kBmp, {}, "n0 bq-bg-centered g0\"", ".g0{background-image:url(\"p1.png\")}", {"png"}},
    {"the note's picture without one of the document", BackgroundStyle::None, {}, kJpeg, "n0 bq-bg-scroll g0\"", ".g0{background-image:url(\"p1.jpg\")}", {"jpg"}},
    {"the document's picture replaces the note's", BackgroundStyle::Stretched, kPng, kJpeg, "bq-bg-stretched g0\"", ".g0{background-image:url(\"p1.png\")}", {"png"}},
    {"an unreadable picture is left out", BackgroundStyle::Tiled, {'B', 'M', 1, 2}, {}, "<div class=\"bq-note n0\">", "", {}},
};

class Backgrounds : public ::testing::TestWithParam<BackgroundRow> {};

// The picture is a class of the style sheet: a page whose policy forbids inline styles shows it.
TEST_P(Backgrounds, KindAndPicture) {
  Document d = Doc({Para("x")});
  d.background.style = GetParam().style;
  d.background.picture = GetParam().picture;
  TableResolver l;
  ListSink s;
  HtmlStyles styles;
  HtmlNote note;
  note.text = &d;
  note.background = GetParam().notePicture;
  const std::string html = WriteNoteHtml(note, styles, l, s);
  EXPECT_NE(html.find(GetParam().expected), std::string::npos) << html;
  EXPECT_EQ(html.find(" style="), std::string::npos) << html;
  const std::string css = styles.Css();
  // With no picture, no .g0 rule may appear at all.
  if (GetParam().css.empty()) EXPECT_EQ(css.find(".g0{"), std::string::npos) << css;
  else EXPECT_NE(css.find(GetParam().css), std::string::npos) << css;
  EXPECT_EQ(s.extensions, GetParam().sunk);
}
INSTANTIATE_TEST_SUITE_P(Rows, Backgrounds, ::testing::ValuesIn(kBackgroundRows), NameOf<BackgroundRow>);

TEST(Backgrounds, ColourAndMarginsAreANoteClass) {
  Document d = Doc({Para("x")});
  d.background.color = Color::rgb(0x112233);
  d.layout = {1, 2, 3, 4};
  // padding follows CSS top-right-bottom-left order, so layout {1, 2, 3, 4} gives "2px 3px 4px
  // 1px"; the system colour Window is written as Canvas.
  EXPECT_NE(Css(d).find(".n0{background-color:#112233;padding:2px 3px 4px 1px;}"), std::string::npos) << Css(d);
  d.background.color = Color::system(SystemColor::Window);
  EXPECT_NE(Css(d).find(".n0{background-color:Canvas;"), std::string::npos);
}

TEST(Pictures, KeptConvertedOrShownAsTheirHint) {
  auto pic = [](Bytes bytes, std::string hint, int w = 0, int h = 0) {
    Item it;
    it.kind = ItemKind::Picture;
    it.picture = std::move(bytes);
    it.hint = std::move(hint);
    it.width = w, it.height = h;
    return it;
  };
  TableResolver l;
  ListSink s;
  const std::string html = Write(Doc({Para(""), pic(kJpeg, "j", 30, 20), pic(kGif, ""), pic(kBmp, "b"), pic(kBrokenBmp, "lost")}),
                                 l, s, HtmlFlavor::Xhtml);
  // alt is always written, title only with a hint, width and height only when set. The BMP is
  // converted to PNG, and the broken BMP shows as its hint in brackets without reaching the sink,
  // so three extensions are recorded.
  EXPECT_NE(html.find("<img src=\"p1.jpg\" alt=\"j\" title=\"j\" width=\"30\" height=\"20\"/><img src=\"p2.gif\" alt=\"\"/>"
                      "<img src=\"p3.png\" alt=\"b\" title=\"b\"/><span class=\"bq-missing\">[lost]</span>"),
            std::string::npos) << html;
  EXPECT_EQ(s.extensions, (std::vector<std::string>{"jpg", "gif", "png"}));
}

TEST(Pictures, PlainPicturesWithATagAreLinks) {
  TableResolver l;
  ListSink s;
  l.links["@06$Hello"] = {HtmlLinkKind::Popover, "Hello", {}};
  Item it;
  it.kind = ItemKind::Picture;
  it.picture = kPng;
  it.tag = "@06$Hello";
  it.startsParagraph = true;
  const std::string html = Write(Doc({it}), l, s);
  // A tag makes even a plain picture a link; here the pop-over makes it a footnote reference.
  EXPECT_NE(html.find("<a class=\"bq-link\" href=\"#fn-1\" role=\"doc-noteref\"><img src=\"p1.png\" alt=\"\"></a>"), std::string::npos) << html;
}

TEST(Documents, DamagedReferencesFallBackToPlainText) {
  // Style 99 is outside the sheet, so the paragraph falls back to a plain <p> with the runs joined
  // and escaped ("a<" + "b" → "a&lt;b").
  Document d = Doc({Para("a<"), Span("b", 99)});
  const std::string html = Write(d);
  EXPECT_NE(html.find("<p>a&lt;b</p>"), std::string::npos) << html;
}

TEST(Documents, AListPictureInASheetWithoutTextStyles) {
  Item pic;
  pic.kind = ItemKind::Picture;
  pic.picture = kPng;
  pic.startsParagraph = true;
  pic.listStyle = 0;
  Document d = Doc({pic});
  d.styles.textStyles.clear();
  const std::string html = Write(d);
  // With no text styles, the marker span carries only the marker classes.
  EXPECT_NE(html.find("<span class=\"bq-marker m0\" aria-hidden=\"true\">"), std::string::npos) << html;
}

const char kChineseNote[] =
    "# 第一章 春天\n\n"
    "春天来了，花开了。<a name=\"花\"></a>鸟儿在树上唱歌 & \"笑\"。\n\n"
    "- **重点** 阳光照在湖面上\n"
    "- 孩子们在公园里玩耍\n\n"
    "1. 第一\n"
    "2. 第二\n\n"
    "另见 [第二章](@01$花) 和 [网站](www.example.org)。\n\n"
    "![图](pic.png)\n";

TEST(Documents, ChineseNoteFromMarkdownIsWellFormedXhtml) {
  MarkdownOptions options;
  options.loadFile = [](const std::string&) -> std::optional<Bytes> { return kPng; };
  const MarkdownImport imported = ImportMarkdown(kChineseNote, options);
  TableResolver links;
  links.links["@01$花"] = {HtmlLinkKind::Anchor, "花", {}};
  links.links["www.example.org"] = {HtmlLinkKind::Web, "www.example.org", {}};
  ListSink sink;
  HtmlStyles styles;
  HtmlNote note;
  note.text = &imported.doc;
  HtmlOptions options5;
  options5.flavor = HtmlFlavor::Xhtml;
  const std::string body = WriteNoteHtml(note, styles, links, sink, options5);
  const std::string page = WriteHtmlPage("第一章 春天", "book.css", body, HtmlFlavor::Xhtml);
  for (const char* text : {"第一章 春天", "春天来了，花开了。", "鸟儿在树上唱歌 &amp; \"笑\"。", "重点", "孩子们在公园里玩耍",
                           "href=\"#c-_E8_8A_B1\"", "<span id=\"c-_E8_8A_B1\">", "href=\"https://www.example.org\""})
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  ExpectHarmless(page, "Chinese note");
  EXPECT_EQ(CssFault(styles.Css()), "");

  // xmllint, where the machine has it, reads the page as XML too.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  const std::string path = ::testing::TempDir() + "html_writer_note.xhtml";
  std::ofstream(path, std::ios::binary) << page;
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << page;
  std::remove(path.c_str());
}

TEST(Documents, Html5PageOfAMarkdownNote) {
  MarkdownOptions options;
  options.loadFile = [](const std::string&) -> std::optional<Bytes> { return std::nullopt; };
  const MarkdownImport imported = ImportMarkdown("Text with `code` and *emphasis*.\n\n---\n\n> quoted\n", options);
  TableResolver l;
  ListSink s;
  const std::string page = WriteHtmlPage("t", "a.css", Write(imported.doc, l, s), HtmlFlavor::Html5);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">"));
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"a.css\">"), std::string::npos);
  EXPECT_NE(page.find("code"), std::string::npos);
  // HTML5 output uses no "/>" self-closing tags at all.
  EXPECT_EQ(page.find("/>"), std::string::npos) << page;
}

}  // namespace
}  // namespace brenquil
