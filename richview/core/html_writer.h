#pragma once

// A note's documents as HTML5 or XHTML, and the style sheet of classes they use. The writer
// knows documents, not books: what a link text means comes from an HtmlLinkResolver the caller
// implements, and pictures go to an HtmlResourceSink that returns the URL the page uses.
// Everything taken from a document is escaped for the place it lands (docs/html.md).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "richview/core/document.h"

namespace brenquil {

enum class HtmlLinkKind : std::uint8_t {
  None,      // no link: the content is shown as it is
  Anchor,    // a place in this page: `target` is a checkpoint tag
  Page,      // another page: `target` is its relative URL (with a fragment, if any)
  Download,  // a file: `target` is its relative URL, `name` the name it is saved under
  Web,       // `target` is an http, https or mailto URL, or starts with "www."
  Popover,   // `target` is a text shown on demand (a footnote), `name` its title
  Inert,     // shown as text followed by `target`, never followed
};

struct HtmlLink {
  HtmlLinkKind kind = HtmlLinkKind::None;
  std::string target;
  std::string name;
};

// Says what the link texts of items mean. Called once per link of the note's text (not of its
// pop-up note, whose links do nothing).
class HtmlLinkResolver {
 public:
  virtual ~HtmlLinkResolver() = default;
  virtual HtmlLink Resolve(const std::string& linkText) = 0;
};

// Takes the pictures of a page. `extension` is "jpg", "png" or "gif"; BMP and ICO pictures
// arrive already converted to PNG. Returns the URL the page refers to the picture by, relative
// to the page; a URL with a scheme is refused and the picture left out.
class HtmlResourceSink {
 public:
  virtual ~HtmlResourceSink() = default;
  virtual std::string AddPicture(std::span<const std::uint8_t> bytes, std::string_view extension) = 0;
};

enum class HtmlFlavor : std::uint8_t {
  Html5,  // for the web
  Xhtml,  // well-formed XML for EPUB 3: void elements closed, footnotes marked epub:type
};

// The classes of one book (or one document). Equal styles share a class, so the first style
// sheet added keeps its style numbers as class numbers and the notes of a book built from one
// sheet share one CSS text.
class HtmlStyles {
 public:
  struct SheetClasses {
    std::vector<int> text;                 // text style → class number of ".tN"
    std::vector<int> para;                 // paragraph style → ".pN"
    std::vector<std::vector<int>> levels;  // list style, level → ".lN" (its items) and ".mN" (markers)
  };

  // The classes of `sheet`'s styles, valid until the next call.
  const SheetClasses& Add(const StyleSheet& sheet);
  // The class ".nN" of a note's background colour and margins.
  int NoteClass(const Document& doc);
  // The class ".gN" that draws the picture at `url` as a note's background. It is a rule of the
  // style sheet, not a style attribute, so that a page whose policy forbids inline styles shows
  // it; the URL is read from the style sheet, so a resource sink whose pictures have backgrounds
  // gives URLs that resolve alike from the sheet and from the page (absolute paths, or the sheet
  // in the page's folder).
  int BackgroundClass(std::string_view url);

  // The style sheet of every class added so far, and the fixed rules of the page parts.
  std::string Css() const;

 private:
  std::vector<TextStyle> text_;
  std::vector<ParaStyle> para_;
  std::vector<ListLevel> levels_;
  std::vector<std::string> noteRules_;
  std::vector<std::string> backgroundRules_;
  std::unordered_map<std::string, int> backgroundClasses_;  // each picture's URL is its own
  Color pageBreakColor_ = Color::rgb(0x000080);
  bool pageBreakColorSet_ = false;
  StyleSheet lastSheet_;
  SheetClasses lastClasses_;
  bool haveLast_ = false;
};

struct HtmlNote {
  const Document* text = nullptr;   // required
  const Document* popup = nullptr;  // the pop-up note, or none
  std::string popupCaption;
  // The note's own background picture (JPEG, PNG, GIF, BMP or ICO); a picture the document
  // holds replaces it.
  std::span<const std::uint8_t> background;
};

struct HtmlOptions {
  HtmlFlavor flavor = HtmlFlavor::Html5;
  // Items of the note's text that links point at by number: each gets the id HtmlItemId(item)
  // where it starts.
  std::vector<int> itemAnchors;
};

// The note as one <div class="bq-note …"> element: its text, then its footnotes, then its
// pop-up note as an aside. Never fails: pictures that cannot be shown become their hint text.
std::string WriteNoteHtml(const HtmlNote& note, HtmlStyles& styles, HtmlLinkResolver& links,
                          HtmlResourceSink& resources, const HtmlOptions& options = {});

// A whole page around a note's HTML: the title, a link to the style sheet at `cssUrl`, the body.
std::string WriteHtmlPage(std::string_view title, std::string_view cssUrl, std::string_view body, HtmlFlavor flavor);

// The id of the first checkpoint tagged `tag` in a page, for "page.html#" + id.
std::string HtmlCheckpointId(std::string_view tag);
// The id HtmlOptions::itemAnchors gives an item.
std::string HtmlItemId(int item);

}  // namespace brenquil
