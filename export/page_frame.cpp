/*
 * Builds the text of every page frame an export writes: the HTML site's index, pages, style sheet
 * and script, and the EPUB's container, package, navigation, NCX table, cover and pages. Each call
 * turns the outline into a tree with OutlineTree, and nestedList walks that tree to emit nested
 * lists, dropping lines that have no page and nothing with a page below them. Text and attributes
 * pass through the html escaping helpers, and shown titles pass through shownTitle so no link is
 * nameless. Site pages link ".html" files, and EPUB pages link the ".xhtml" names from
 * EpubPageFile.
 */
#include "export/page_frame.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "richview/core/html_escape.h"

namespace brenquil::exporting {
namespace {

// Escapes `s` as element text into a new string.
std::string text(std::string_view s) {
  std::string out;
  html::AppendText(out, s);
  return out;
}
std::string attr(std::string_view s) { return html::Attribute(s); }
std::string url(std::string_view s) { return html::Url(s); }

// A title as a link or label shows it: never empty, so that every link has a name.
std::string shownTitle(const std::string& title, const std::string& noteId) {
  // Fallback order is the title, then the trimmed NoteId, then an em dash; a title of only spaces
  // counts as empty, and callers passing {} for the id get the dash.
  if (!Trimmed(title).empty()) return title;
  const std::string_view id = Trimmed(noteId);
  return id.empty() ? std::string("\xE2\x80\x94") : std::string(id);  // an em dash
}

// `page` must index pages.pages.
std::string pageHref(const BookPages& pages, std::size_t page, std::string_view extension) {
  return pages.pages[page].name + std::string(extension);
}

// The outline as a tree of its lines: children by line, -1 for the top.
struct OutlineTree {
  // Index 0 holds the top lines, and index k + 1 holds the children of line k.
  std::vector<std::vector<std::size_t>> children;  // line + 1 → its child lines
  explicit OutlineTree(const BookPages& pages) : children(pages.outline.size() + 1) {
    std::vector<std::size_t> open;  // the lines above the current one, by depth
    for (std::size_t i = 0; i < pages.outline.size(); ++i) {
      // A negative depth counts as 0.
      const int depth = std::max(0, pages.outline[i].depth);
      if (open.size() > static_cast<std::size_t>(depth)) open.resize(static_cast<std::size_t>(depth));
      children[open.empty() ? 0 : open.back() + 1].push_back(i);
      open.push_back(i);
    }
  }
  const std::vector<std::size_t>& of(std::size_t line) const { return children[line + 1]; }
  const std::vector<std::size_t>& top() const { return children[0]; }
};

// Nested lists of the lines below `parent` (its line + 1; 0 for the top); a line without a page
// shows as a label when lines with pages lie below it, and not at all otherwise.
template <class Item>
bool nestedList(std::string& out, const BookPages& pages, const OutlineTree& tree, const std::vector<std::size_t>& lines,
                const char* listOpen, const char* innerOpen, const char* listClose, const Item& item) {
  // Children are rendered first, because a pageless line shows only when something below it
  // survives.
  std::string inner;
  for (std::size_t line : lines) {
    std::string below;
    // Lower levels always open with innerOpen, so only the top list gets listOpen and its class.
    const bool hasBelow = nestedList(below, pages, tree, tree.of(line), innerOpen, innerOpen, listClose, item);
    const OutlineLine& l = pages.outline[line];
    if (l.page == kNoPage && !hasBelow) continue;
    item(inner, l, below);
  }
  // When nothing shows, nothing is written, not even an empty list, and the caller gets false.
  if (inner.empty()) return false;
  out += listOpen;
  out += inner;
  out += listClose;
  return true;
}

// HTML head for site pages: the note's style sheet, when given, comes before the site sheet, so
// the site's rules come later in the cascade.
std::string siteHead(const BookInfo& book, std::string_view title, std::string_view noteCss) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"" + attr(book.language) +
                    "\">\n<head>\n<meta charset=\"UTF-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
                    text(title) + "</title>\n";
  if (!noteCss.empty()) out += "<link rel=\"stylesheet\" href=\"" + url(noteCss) + "\">\n";
  out += "<link rel=\"stylesheet\" href=\"" + std::string(kSiteCss) + "\">\n";
  // The icon link is written only when the book has an icon file.
  if (!book.iconFile.empty()) out += "<link rel=\"icon\" href=\"" + url(book.iconFile) + "\">\n";
  out += "<script src=\"" + std::string(kSiteScript) + "\" defer></script>\n</head>\n";
  return out;
}

// XHTML head for EPUB pages: an XML declaration, the epub namespace, the language in both lang and
// xml:lang, and no script.
std::string xhtmlHead(const BookInfo& book, std::string_view title, std::string_view noteCss) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"" +
                    attr(book.language) + "\" xml:lang=\"" + attr(book.language) +
                    "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" + text(title) + "</title>\n";
  if (!noteCss.empty()) out += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + url(noteCss) + "\"/>\n";
  out += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + std::string(kEpubCss) + "\"/>\n</head>\n";
  return out;
}

// Decodes one UTF-8 character at `at`; U+FFFD for a byte that starts none.
char32_t nextChar(std::string_view s, std::size_t& at) {
  // Advances `at` past the lead byte and its continuation bytes.
  const unsigned char c = static_cast<unsigned char>(s[at++]);
  if (c < 0x80) return c;
  // Lead bytes of 0xF0 and up take three continuation bytes, 0xE0 and up two, and 0xC0 and up one;
  // a lone 0x80–0xBF byte gives U+FFFD.
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (more == 0) return 0xFFFD;
  // The mask keeps the lead's payload bits: with more = 2 it is 0x3F >> 2 = 0x0F, the low four
  // bits of a three-byte lead.
  char32_t cp = c & (0x3F >> more);
  // Decoding stops at the end of the string, so a cut-off sequence yields only the bits read so
  // far.
  for (; more > 0 && at < s.size(); --more) cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
  return cp;
}

}  // namespace

// Counts CJK ideographs from the main block and Extension A against ASCII letters; every other
// character is ignored.
std::string BookLanguage(std::string_view s) {
  std::size_t han = 0, latin = 0;
  for (std::size_t at = 0; at < s.size();) {
    const char32_t cp = nextChar(s, at);
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF)) ++han;
    else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) ++latin;
  }
  // A Chinese character carries about a word: compare it with words of five letters.
  return han > 0 && han * 5 >= latin / 2 ? "zh-CN" : "en";
}

// ---- site ----

std::string SiteStyleSheet() {
  // In dark mode, the note's own colours and backgrounds are overridden with !important, and links
  // in it take the link colour. Printing hides the bar, pager and fold buttons, unfolds the
  // outline and prints each http link's address.
  return R"css(/* The frame of the exported pages: bar, path, outline, previous and next. */
:root{color-scheme:light dark;--bq-fg:#1d1d1f;--bq-bg:#fdfdfb;--bq-muted:#666;--bq-line:#ddd;--bq-link:#0645ad;--bq-bar:#f2f1ec}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:var(--bq-bg);color:var(--bq-fg);font-family:"Noto Sans CJK SC","Source Han Sans SC","Microsoft YaHei","PingFang SC",Arial,sans-serif;line-height:1.5}
a{color:var(--bq-link)}
.bq-bar{background:var(--bq-bar);border-bottom:1px solid var(--bq-line);padding:.5em 1em}
.bq-home{font-weight:bold;text-decoration:none}
.bq-path ol{list-style:none;margin:.25em 0 0;padding:0;display:flex;flex-wrap:wrap;gap:.25em;font-size:.9em;color:var(--bq-muted)}
.bq-path li+li::before{content:"/";margin-right:.25em}
.bq-main{max-width:60em;margin:0 auto;padding:1em}
.bq-main img{max-width:100%;height:auto}
.bq-note{min-height:4em}
.bq-pager{display:flex;justify-content:space-between;gap:1em;max-width:60em;margin:0 auto;padding:1em;border-top:1px solid var(--bq-line)}
.bq-pager a{text-decoration:none;max-width:48%;overflow-wrap:anywhere}
.bq-pager .bq-next{margin-left:auto;text-align:right}
.bq-index{max-width:60em;margin:0 auto;padding:1em}
.bq-index h1{font-size:1.6em;display:flex;align-items:center;gap:.5em;margin:.5em 0}
.bq-index h1 img{width:48px;height:48px}
.bq-outline,.bq-outline ul{list-style:none;margin:0;padding-left:1.25em}
.bq-outline{padding-left:1.5em}
.bq-outline li{margin:.2em 0;overflow-wrap:anywhere}
.bq-fold{font:inherit;border:0;background:none;color:var(--bq-muted);cursor:pointer;width:1.5em;padding:0;margin-left:-1.5em}
.bq-folded>ul{display:none}
.bq-left-out{color:var(--bq-muted)}
@media (max-width:480px){.bq-main,.bq-index{padding:.5em}.bq-popup{float:none!important;width:auto!important;max-width:none!important;margin:0 0 8px!important}}
@media (prefers-color-scheme:dark){
:root{--bq-fg:#e6e6e6;--bq-bg:#16171a;--bq-muted:#a0a0a0;--bq-line:#3a3a3a;--bq-link:#8ab4f8;--bq-bar:#202226}
.bq-note,.bq-note *{color:var(--bq-fg)!important;background-color:transparent!important;border-color:var(--bq-line)!important}
.bq-note{background-image:none!important}
.bq-note a.bq-link,.bq-note a.bq-link *{color:var(--bq-link)!important}
.bq-popup{background-color:#2a2a2e!important}
}
@media print{
.bq-bar,.bq-pager,.bq-fold{display:none}
body{background:#fff;color:#000}
.bq-main{max-width:none;padding:0}
.bq-note{background-image:none!important}
.bq-folded>ul{display:block}
a.bq-link[href^="http"]::after{content:" (" attr(href) ")";font-size:smaller}
}
)css";
}

// Adds a fold button to each outline entry that has a direct child list; toggling bq-folded hides
// that list through the style sheet's .bq-folded>ul rule.
std::string SiteScript() {
  return R"js(// Folds the outline of index.html: a button before every entry with entries below it.
"use strict";
document.addEventListener("DOMContentLoaded", function () {
  var items = document.querySelectorAll(".bq-outline li");
  for (var i = 0; i < items.length; i++) {
    var item = items[i];
    var list = item.querySelector(":scope > ul");
    if (!list) continue;
    var button = document.createElement("button");
    button.type = "button";
    button.className = "bq-fold";
    button.setAttribute("aria-expanded", "true");
    button.textContent = "\u25BE";
    button.addEventListener("click", function (event) {
      var owner = event.currentTarget.parentNode;
      var folded = owner.classList.toggle("bq-folded");
      event.currentTarget.setAttribute("aria-expanded", folded ? "false" : "true");
      event.currentTarget.textContent = folded ? "\u25B8" : "\u25BE";
    });
    item.insertBefore(button, item.firstChild);
  }
});
)js";
}

std::string SiteIndex(const BookInfo& book, const BookPages& pages) {
  // The index page takes no note style sheet.
  std::string out = siteHead(book, book.title, {});
  out += "<body>\n<main class=\"bq-index\">\n<h1>";
  if (!book.iconFile.empty()) out += "<img src=\"" + url(book.iconFile) + "\" alt=\"\">";
  out += "<span>" + text(book.title) + "</span></h1>\n<nav aria-label=\"outline\">\n";
  const OutlineTree tree(pages);
  // Only the top list gets the bq-outline class, which both the style sheet and the script select
  // on.
  const bool any = nestedList(out, pages, tree, tree.top(), "<ul class=\"bq-outline\">\n", "<ul>\n", "</ul>\n",
                              [&](std::string& inner, const OutlineLine& l, const std::string& below) {
                                const std::string title = shownTitle(l.title, {});
                                if (l.page != kNoPage)
                                  inner += "<li><a href=\"" + url(pageHref(pages, l.page, ".html")) + "\">" +
                                           text(title) + "</a>";
                                else
                                  inner += "<li><span class=\"bq-left-out\">" + text(title) + "</span>";
                                if (!below.empty()) inner += "\n" + below;
                                inner += "</li>\n";
                              });
  // An outline without any page shows a single em dash in place of the list.
  if (!any) out += "<p class=\"bq-left-out\">\xE2\x80\x94</p>\n";
  out += "</nav>\n</main>\n</body>\n</html>\n";
  return out;
}

std::string SitePage(const BookInfo& book, const BookPages& pages, std::size_t page, std::string_view noteCss,
                     std::string_view noteHtml) {
  const PageEntry& p = pages.pages[page];
  // The window title joins page and book: a page "Intro" in a book "Guide" gives "Intro · Guide".
  std::string out = siteHead(book, shownTitle(p.title, p.noteId) + " \xC2\xB7 " + book.title, noteCss);
  out += "<body>\n<header class=\"bq-bar\">\n<a class=\"bq-home\" href=\"index.html\">" + text(book.title) +
         "</a>\n<nav class=\"bq-path\" aria-label=\"path\"><ol>";
  // In the path, the last entry is the current page, unlinked and marked aria-current; earlier
  // entries link to their page when they have one and are plain text otherwise.
  for (std::size_t i = 0; i < p.path.size(); ++i) {
    const std::size_t entry = p.path[i];
    const std::string title = shownTitle(pages.titles[entry], {});
    if (i + 1 == p.path.size()) {
      out += "<li aria-current=\"page\">" + text(title) + "</li>";
      continue;
    }
    const std::size_t linked = pages.entryPage[entry];
    if (linked != kNoPage)
      out += "<li><a href=\"" + url(pageHref(pages, linked, ".html")) + "\">" + text(title) + "</a></li>";
    else
      out += "<li>" + text(title) + "</li>";
  }
  out += "</ol></nav>\n</header>\n<main class=\"bq-main\">\n";
  out += noteHtml;
  out += "</main>\n<nav class=\"bq-pager\" aria-label=\"pages\">";
  // Previous and next links appear only when the page has them; the style sheet pushes the next
  // link to the right even when it stands alone.
  if (p.previous != kNoPage)
    out += "<a class=\"bq-previous\" rel=\"prev\" href=\"" + url(pageHref(pages, p.previous, ".html")) + "\">\xE2\x86\x90 " +
           text(shownTitle(pages.pages[p.previous].title, pages.pages[p.previous].noteId)) + "</a>";
  if (p.next != kNoPage)
    out += "<a class=\"bq-next\" rel=\"next\" href=\"" + url(pageHref(pages, p.next, ".html")) + "\">" +
           text(shownTitle(pages.pages[p.next].title, pages.pages[p.next].noteId)) + " \xE2\x86\x92</a>";
  out += "</nav>\n</body>\n</html>\n";
  return out;
}

// ---- EPUB ----

std::string EpubPageFile(const PageEntry& page) { return page.name + ".xhtml"; }

std::string EpubContainer() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "</rootfiles>\n</container>\n";
}

std::string EpubStyleSheet() {
  return "/* The frame of the book's pages. */\n"
         "body{margin:0 .5em;line-height:1.5}\n"
         "img{max-width:100%}\n"
         ".bq-cover{text-align:center;margin-top:20%}\n"
         ".bq-cover img{width:96px;height:96px}\n"
         ".bq-cover h1{font-size:1.8em}\n"
         "nav ol{list-style:none;padding-left:1.2em}\n"
         "nav>ol{padding-left:0}\n"
         ".bq-left-out{color:GrayText}\n";
}

std::string EpubPackage(const BookInfo& book, const BookPages& pages, const std::vector<EpubResource>& resources) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\" "
                    "xml:lang=\"" + attr(book.language) + "\">\n"
                    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                    "<dc:identifier id=\"bookid\">" + text(book.identifier) + "</dc:identifier>\n"
                    "<dc:title>" + text(book.title) + "</dc:title>\n"
                    "<dc:language>" + text(book.language) + "</dc:language>\n"
                    "<meta property=\"dcterms:modified\">" + text(book.modified) + "</meta>\n";
  // coverItem is 1-based to match the r ids, with 0 for none; if several resources say
  // cover-image, the last one wins.
  std::size_t coverItem = 0;
  for (std::size_t i = 0; i < resources.size(); ++i)
    if (resources[i].properties == "cover-image") coverItem = i + 1;
  if (coverItem) out += "<meta name=\"cover\" content=\"r" + std::to_string(coverItem) + "\"/>\n";
  out += "</metadata>\n<manifest>\n"
         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
         "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
         "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
         "<item id=\"frame\" href=\"" + std::string(kEpubCss) + "\" media-type=\"text/css\"/>\n";
  // Page ids p1, p2, ... follow the order of pages.pages, and so does the spine below.
  for (std::size_t i = 0; i < pages.pages.size(); ++i)
    out += "<item id=\"p" + std::to_string(i + 1) + "\" href=\"" + url(EpubPageFile(pages.pages[i])) +
           "\" media-type=\"application/xhtml+xml\"/>\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    out += "<item id=\"r" + std::to_string(i + 1) + "\" href=\"" + url(resources[i].href) + "\" media-type=\"" +
           attr(resources[i].mediaType) + "\"";
    if (!resources[i].properties.empty()) out += " properties=\"" + attr(resources[i].properties) + "\"";
    out += "/>\n";
  }
  // Reading order is the cover, then the navigation, then every page.
  out += "</manifest>\n<spine toc=\"ncx\">\n<itemref idref=\"cover\"/>\n<itemref idref=\"nav\"/>\n";
  for (std::size_t i = 0; i < pages.pages.size(); ++i) out += "<itemref idref=\"p" + std::to_string(i + 1) + "\"/>\n";
  out += "</spine>\n</package>\n";
  return out;
}

std::string EpubNavigation(const BookInfo& book, const BookPages& pages) {
  std::string out = xhtmlHead(book, book.title, {});
  out += "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + text(book.title) + "</h1>\n";
  const OutlineTree tree(pages);
  const bool any = nestedList(out, pages, tree, tree.top(), "<ol>\n", "<ol>\n", "</ol>\n",
                              [&](std::string& inner, const OutlineLine& l, const std::string& below) {
                                const std::string title = shownTitle(l.title, {});
                                if (l.page != kNoPage)
                                  inner += "<li><a href=\"" + url(EpubPageFile(pages.pages[l.page])) + "\">" +
                                           text(title) + "</a>";
                                else
                                  inner += "<li><span class=\"bq-left-out\">" + text(title) + "</span>";
                                if (!below.empty()) inner += "\n" + below;
                                inner += "</li>\n";
                              });
  // Without any entry that shows, the navigation lists the cover alone, so the toc is never empty.
  if (!any) out += "<ol>\n<li><a href=\"cover.xhtml\">" + text(book.title) + "</a></li>\n</ol>\n";
  out += "</nav>\n</body>\n</html>\n";
  return out;
}

std::string EpubNcx(const BookInfo& book, const BookPages& pages) {
  const OutlineTree tree(pages);
  std::string points;
  int deepest = 1;
  std::size_t id = 0;
  // Play order counts the pages from 1 as they first appear; a page listed again keeps its number.
  std::map<std::size_t, std::size_t> order;
  // A line without a page gives its place to the lines below it.
  const auto walk = [&](const auto& self, const std::vector<std::size_t>& lines, int depth) -> void {
    for (std::size_t line : lines) {
      const OutlineLine& l = pages.outline[line];
      // A pageless line's children are walked at the same depth, so in the NCX they move up a
      // level.
      if (l.page == kNoPage) {
        self(self, tree.of(line), depth);
        continue;
      }
      // Only lines that produce a navPoint count toward dtb:depth.
      deepest = std::max(deepest, depth);
      // The new number is computed before emplace runs, and an existing page keeps its own: pages
      // 4, 7, 4 get 1, 2, 1.
      const std::size_t play = order.emplace(l.page, order.size() + 1).first->second;
      points += "<navPoint id=\"n" + std::to_string(++id) + "\" playOrder=\"" + std::to_string(play) +
                "\"><navLabel><text>" + text(shownTitle(l.title, {})) + "</text></navLabel><content src=\"" +
                url(EpubPageFile(pages.pages[l.page])) + "\"/>\n";
      // Children nest inside this navPoint before it is closed.
      self(self, tree.of(line), depth + 1);
      points += "</navPoint>\n";
    }
  };
  walk(walk, tree.top(), 1);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" +
                    attr(book.language) + "\">\n<head>\n<meta name=\"dtb:uid\" content=\"" + attr(book.identifier) +
                    "\"/>\n<meta name=\"dtb:depth\" content=\"" + std::to_string(deepest) +
                    "\"/>\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
                    "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n<docTitle><text>" +
                    text(book.title) + "</text></docTitle>\n<navMap>\n";
  // With no navPoint at all, the map gets one that points at the cover.
  if (points.empty())
    points = "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>" + text(book.title) +
             "</text></navLabel><content src=\"cover.xhtml\"/></navPoint>\n";
  out += points + "</navMap>\n</ncx>\n";
  return out;
}

std::string EpubCover(const BookInfo& book) {
  std::string out = xhtmlHead(book, book.title, {});
  out += "<body>\n<section class=\"bq-cover\" epub:type=\"cover\">\n";
  if (!book.iconFile.empty()) out += "<p><img src=\"" + url(book.iconFile) + "\" alt=\"\"/></p>\n";
  out += "<h1>" + text(book.title) + "</h1>\n</section>\n</body>\n</html>\n";
  return out;
}

std::string EpubPage(const BookInfo& book, const BookPages& pages, std::size_t page, std::string_view noteCss,
                     std::string_view noteHtml) {
  const PageEntry& p = pages.pages[page];
  // EPUB pages carry only the note's HTML, with no bar, path or pager.
  std::string out = xhtmlHead(book, shownTitle(p.title, p.noteId), noteCss);
  out += "<body>\n";
  out += noteHtml;
  out += "</body>\n</html>\n";
  return out;
}

std::string UtcDateTime(std::time_t time) {
  std::tm utc{};
  ::gmtime_r(&time, &utc);
  char text[32];
  // Example: 946684800 formats as "2000-01-01T00:00:00Z".
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace brenquil::exporting
