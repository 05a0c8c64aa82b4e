#pragma once

// The export's own markup around the notes: the site's pages, its index and its style sheet and
// folding script; the EPUB's container, package, navigation, NCX and cover. Every title and name
// from a book is escaped for the place it lands; no script comes from a book, and the site's one
// script is a file of its own (no inline script, no event attributes).
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "export/page_model.h"

namespace brenquil::exporting {

// "zh-CN" when Chinese characters make up a good part of the letters of `text`, else "en".
std::string BookLanguage(std::string_view text);

// "YYYY-MM-DDThh:mm:ssZ" in UTC, as EPUB's modified date and Atom dates are written.
std::string UtcDateTime(std::time_t time);

struct BookInfo {
  std::string title;      // UTF-8
  std::string language;   // "zh-CN" or "en"
  std::string identifier; // "urn:uuid:…"
  std::string modified;   // "YYYY-MM-DDThh:mm:ssZ"
  std::string iconFile;   // the icon's file name beside the pages ("" for none)
  std::string iconMediaType;
};

// ---- the static site ----

inline constexpr char kSiteCss[] = "site.css";
inline constexpr char kSiteScript[] = "site.js";

std::string SiteStyleSheet();
std::string SiteScript();
// index.html: the book's title and icon, and the outline as nested lists.
std::string SiteIndex(const BookInfo& book, const BookPages& pages);
// The page of `page`: the path of titles, the note, previous and next.
std::string SitePage(const BookInfo& book, const BookPages& pages, std::size_t page, std::string_view noteCss,
                     std::string_view noteHtml);

// ---- EPUB 3 ----

inline constexpr char kEpubMimetype[] = "application/epub+zip";
inline constexpr char kEpubFolder[] = "OEBPS/";
inline constexpr char kEpubCss[] = "epub.css";

struct EpubResource {
  std::string href;       // relative to the package folder
  std::string mediaType;
  std::string properties; // "cover-image", or ""
};

std::string EpubContainer();
std::string EpubStyleSheet();
// The package document: metadata, every file in `resources` (pages, pictures, style sheets,
// attachments) and the spine of the cover, the navigation and the pages.
std::string EpubPackage(const BookInfo& book, const BookPages& pages, const std::vector<EpubResource>& resources);
std::string EpubNavigation(const BookInfo& book, const BookPages& pages);
std::string EpubNcx(const BookInfo& book, const BookPages& pages);
std::string EpubCover(const BookInfo& book);
std::string EpubPage(const BookInfo& book, const BookPages& pages, std::size_t page, std::string_view noteCss,
                     std::string_view noteHtml);

// The file of a page: its name and ".xhtml".
std::string EpubPageFile(const PageEntry& page);

}  // namespace brenquil::exporting
