/*
 * Turns a note's documents into HTML and collects the CSS their styles need. WriteNoteHtml runs a
 * one-shot Writer over the note: the main document, then footnotes gathered from its popover
 * links, then an optional popup document. The shared HtmlStyles interns every text, paragraph and
 * list-level style, note background and picture across all notes into numbered classes (.tN, .pN,
 * .lN/.mN, .nN, .gN), so Css is called after the last note to cover them all. Links are resolved
 * through HtmlLinkResolver and pictures handed to HtmlResourceSink, whose returned URLs are
 * refused when they carry a scheme.
 */
#include "richview/core/html_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/bmp_decode.h"
#include "richview/core/html_escape.h"
#include "richview/core/picture_format.h"
#include "richview/core/txt_style.h"

namespace brenquil {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// to_chars writes at most 20 characters for a long long, so the 24-byte buffer is enough.
void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

// System colours as the CSS system colours the view's palette roles stand for.
const char* SystemColorCss(SystemColor c) {
  switch (c) {
    case SystemColor::Window: return "Canvas";
    case SystemColor::WindowText: return "CanvasText";
    case SystemColor::ActiveCaption: return "Highlight";
    case SystemColor::ButtonFace: return "ButtonFace";
    case SystemColor::Highlight: return "Highlight";
    case SystemColor::Count: break;
  }
  return "Canvas";
}

// Empty for "none": the property is left out and inherits.
std::string ColorCss(Color c) {
  // Colours failing isValid are left out like none. Example: rgb 0x1A2B3C is read four bits at a
  // time from shift 20 down to 0, giving "#1A2B3C".
  if (c.isNone() || !c.isValid()) return {};
  if (c.isSystem()) return SystemColorCss(c.systemColor());
  const std::uint32_t v = c.rgbValue();
  std::string s = "#";
  for (int shift = 20; shift >= 0; shift -= 4) s += kHex[(v >> shift) & 0xF];
  return s;
}

void Property(std::string& css, const char* name, const std::string& value) {
  if (value.empty()) return;
  css += name;
  css += ':';
  css += value;
  css += ';';
}

void Px(std::string& css, const char* name, int v) {
  css += name;
  css += ':';
  AppendInt(css, v);
  // Zero is written without a unit: "margin-left:0;".
  css += v == 0 ? ";" : "px;";
}

// The family comes first, then the fallback faces of its kind minus any equal to it, then the
// generic family for the Serif, Mono and Sans kinds.
void FontFamily(std::string& css, const std::string& family) {
  css += "font-family:";
  html::AppendCssString(css, family);
  for (const std::string& face : FallbackFaces(FaceKindOf(family))) {
    if (face == family) continue;
    css += ',';
    html::AppendCssString(css, face);
  }
  switch (FaceKindOf(family)) {
    case FaceKind::Serif: css += ",serif;"; break;
    case FaceKind::Mono: css += ",monospace;"; break;
    case FaceKind::Sans: css += ",sans-serif;"; break;
  }
}

void TextCss(std::string& css, int n, const TextStyle& s) {
  css += ".t";
  AppendInt(css, n);
  css += '{';
  FontFamily(css, s.fontName);
  css += "font-size:";
  // Sizes are clamped to 1..1000 points; of verticalShift only the sign is used, as super or sub.
  AppendInt(css, std::clamp(s.size, 1, 1000));
  css += "pt;";
  if (s.bold) css += "font-weight:bold;";
  if (s.italic) css += "font-style:italic;";
  if (s.underline || s.strikeOut || s.overline) {
    css += "text-decoration:";
    if (s.underline) css += " underline";
    if (s.strikeOut) css += " line-through";
    if (s.overline) css += " overline";
    css += ';';
  }
  Property(css, "color", ColorCss(s.color));
  Property(css, "background-color", ColorCss(s.backColor));
  if (s.verticalShift > 0) css += "vertical-align:super;";
  if (s.verticalShift < 0) css += "vertical-align:sub;";
  css += "}\n";
  // Written only for jump styles with a hover colour; the child selector matches because item()
  // writes each text span directly inside the link's a element.
  if (s.isJump && (!s.hoverColor.isNone() || !s.hoverBackColor.isNone())) {
    css += "a:hover>.t";
    AppendInt(css, n);
    css += '{';
    Property(css, "color", ColorCss(s.hoverColor));
    Property(css, "background-color", ColorCss(s.hoverBackColor));
    css += "}\n";
  }
}

void ParaCss(std::string& css, int n, const ParaStyle& s) {
  static const char* const kAlign[] = {"left", "center", "right", "justify"};
  css += ".p";
  AppendInt(css, n);
  css += "{text-align:";
  // Masking with 3 keeps the index inside the four names.
  css += kAlign[static_cast<int>(s.alignment) & 3];
  css += ';';
  Px(css, "margin-left", s.leftIndent);
  Px(css, "margin-right", s.rightIndent);
  Px(css, "margin-top", s.spaceBefore);
  Px(css, "margin-bottom", s.spaceAfter);
  if (s.firstIndent != 0) Px(css, "text-indent", s.firstIndent);
  css += "line-height:";
  AppendInt(css, std::clamp(s.lineSpacing, 1, 1000));
  css += "%;";
  Property(css, "background-color", ColorCss(s.background));
  const Border& b = s.border;
  if (b.style != BorderStyle::None) {
    // Example with width 2: Double gives "6px double", Thick "4px solid", Single "2px solid"; a
    // none colour becomes currentColor.
    const int w = std::clamp(b.width, 1, 100);
    std::string line;
    switch (b.style) {
      case BorderStyle::Double: line = std::to_string(std::max(3, w * 3)) + "px double "; break;
      case BorderStyle::Thick: line = std::to_string(w * 2) + "px solid "; break;
      default: line = std::to_string(w) + "px solid "; break;
    }
    const std::string color = ColorCss(b.color);
    line += color.empty() ? "currentColor" : color;
    if (b.left) Property(css, "border-left", line);
    if (b.top) Property(css, "border-top", line);
    if (b.right) Property(css, "border-right", line);
    if (b.bottom) Property(css, "border-bottom", line);
    // The offset pads the paragraph only when a border is drawn, capped at 1000.
    if (b.offset > 0) Px(css, "padding", std::min(b.offset, 1000));
  }
  css += "}\n";
}

// A list level: its items hang at the level's left indent, the marker stands at its marker
// indent, in the level's face with the text's faces after it.
void LevelCss(std::string& css, int n, const ListLevel& lv) {
  css += ".l";
  AppendInt(css, n);
  css += '{';
  Px(css, "padding-left", std::max(lv.leftIndent, 0));
  css += "}\n.m";
  AppendInt(css, n);
  css += '{';
  FontFamily(css, lv.fontName);
  // Example: leftIndent 24 and markerIndent 0 give padding-left 24px and a marker pulled back 24px
  // and at least 24px wide, so it fills the indent ahead of the text.
  const int room = std::max(lv.leftIndent - lv.markerIndent, 0);
  Px(css, "margin-left", -room);
  Px(css, "min-width", room);
  css += "}\n";
}

// Returns the index of an equal value, appending it when absent, so equal styles from different
// sheets share one class number and numbers already given never change.
template <typename T>
int Intern(std::vector<T>& all, const T& v) {
  const auto it = std::find(all.begin(), all.end(), v);
  if (it != all.end()) return static_cast<int>(it - all.begin());
  all.push_back(v);
  return static_cast<int>(all.size() - 1);
}

// Only the three formats handed to the sink unchanged have an extension.
const char* Extension(PictureFormat f) {
  switch (f) {
    case PictureFormat::Jpeg: return "jpg";
    case PictureFormat::Png: return "png";
    case PictureFormat::Gif: return "gif";
    default: return "";
  }
}

// Only s is lowered, so each prefix passed in must be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Holds the output and the per-document state for one note; write() moves out_ away, so each
// Writer is used once.
class Writer {
 public:
  Writer(const HtmlNote& note, HtmlStyles& styles, HtmlLinkResolver& links, HtmlResourceSink& resources,
         const HtmlOptions& options)
      : note_(note), styles_(styles), links_(links), resources_(resources), options_(options),
        xhtml_(options.flavor == HtmlFlavor::Xhtml) {}

  std::string write() {
    const Document& doc = *note_.text;
    std::size_t textBytes = 0;
    for (const Item& it : doc.items) textBytes += it.text.size();
    // Room for the text, a quarter more for escapes and about 48 bytes of markup per item.
    out_.reserve(textBytes + textBytes / 4 + doc.items.size() * 48 + 256);

    out_ += "<div class=\"bq-note n";
    AppendInt(out_, styles_.NoteClass(doc));
    const Background& bg = doc.background;
    std::string picture;
    BackgroundStyle bgStyle = bg.style;
    // The document's picture counts only with a style other than None; failing that, or when
    // pictureUrl gives nothing for it, the note's picture is tried.
    if (!bg.picture.empty() && bg.style != BackgroundStyle::None) picture = pictureUrl(bg.picture);
    if (picture.empty() && !note_.background.empty()) {
      // The note's own picture is drawn tiled and scrolling with the text.
      picture = pictureUrl(note_.background);
      bgStyle = BackgroundStyle::TiledScrolling;
    }
    if (!picture.empty()) {
      static const char* const kBg[] = {"", " bq-bg-tiled", " bq-bg-scroll", " bq-bg-stretched", " bq-bg-centered"};
      // min keeps an out-of-range style inside the five names.
      out_ += kBg[std::min(static_cast<int>(bgStyle), 4)];
      out_ += " g";
      AppendInt(out_, styles_.BackgroundClass(picture));
    }
    out_ += "\">\n";
    body(doc, true);
    footnotes();
    // The popup comes after the footnotes and is written with main false, so it gets no anchors,
    // checkpoint ids or links.
    if (note_.popup) {
      out_ += "<aside class=\"bq-popup n";
      AppendInt(out_, styles_.NoteClass(*note_.popup));
      out_ += "\" aria-label=\"";
      html::AppendAttribute(out_, note_.popupCaption);
      out_ += "\">\n<p class=\"bq-popup-caption\">";
      html::AppendText(out_, note_.popupCaption);
      out_ += "</p>\n";
      body(*note_.popup, false);
      out_ += "</aside>\n";
    }
    out_ += "</div>\n";
    return std::move(out_);
  }

 private:
  struct OpenList {
    int style = -1, level = 0;
    bool decimal = false;
  };

  // classes_ points into the classes HtmlStyles caches, which stay valid only until Add sees
  // another sheet, so it is set again for each body, the popup included.
  void body(const Document& doc, bool main) {
    doc_ = &doc;
    main_ = main;
    classes_ = &styles_.Add(doc.styles);
    lastNumber_.clear();
    // Sorted and deduplicated so one forward pass writes each requested id once, just before its
    // item; numbers past the last item are never written.
    std::vector<int> anchors = main ? options_.itemAnchors : std::vector<int>{};
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
    auto nextAnchor = anchors.begin();
    seenCheckpoints_.clear();
    const std::string problem = CheckDocument(doc);
    if (!problem.empty()) {
      // A document whose references are out of range is shown as its plain text.
      out_ += "<p>";
      for (const Item& it : doc.items) {
        if (it.startsParagraph && &it != &doc.items.front()) out_ += "</p>\n<p>";
        text(it.text);
      }
      out_ += "</p>\n";
      return;
    }
    bool inParagraph = false;
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
      const Item& item = doc.items[i];
      // The first item opens a paragraph even when its startsParagraph is false.
      if (item.startsParagraph || !inParagraph) {
        if (inParagraph) endParagraph();
        startParagraph(i);
        inParagraph = true;
      }
      while (nextAnchor != anchors.end() && *nextAnchor <= static_cast<int>(i)) {
        if (*nextAnchor == static_cast<int>(i)) {
          out_ += "<span id=\"";
          out_ += HtmlItemId(static_cast<int>(i));
          out_ += "\"></span>";
        }
        ++nextAnchor;
      }
      this->item(item);
    }
    if (inParagraph) endParagraph();
    // The last open list is closed here so every list tag ends inside the note.
    closeList();
  }

  // The text style of the paragraph's first text run; the first style when it has none.
  int paragraphTextStyle(std::size_t index) const {
    const auto& items = doc_->items;
    // Scans from the paragraph's first item up to, but not including, the next item that starts a
    // paragraph.
    for (std::size_t i = index; i < items.size() && (i == index || !items[i].startsParagraph); ++i)
      if (items[i].kind == ItemKind::Text) return items[i].textStyle;
    return 0;
  }

  void startParagraph(std::size_t index) {
    const Item& item = doc_->items[index];
    if (item.listStyle >= 0) {
      const ListLevel& lv = doc_->styles.listStyles[static_cast<std::size_t>(item.listStyle)]
                                .levels[static_cast<std::size_t>(item.listLevel)];
      const bool decimal = lv.kind == ListKind::Decimal;
      // A list continues only while style, level and kind stay the same; any change closes it and
      // opens a new ol or ul.
      if (!list_ || list_->style != item.listStyle || list_->level != item.listLevel || list_->decimal != decimal) {
        closeList();
        list_ = OpenList{item.listStyle, item.listLevel, decimal};
        out_ += decimal ? "<ol class=\"bq-list\">\n" : "<ul class=\"bq-list\">\n";
      }
      const int level = classes_->levels[static_cast<std::size_t>(item.listStyle)][static_cast<std::size_t>(item.listLevel)];
      int number = 0;
      if (decimal) {
        // The document says which number each paragraph shows; one that does not counts on.
        int& last = lastNumber_[{item.listStyle, item.listLevel}];
        // Counters live per (style, level) for the whole document, not per open list. Example:
        // listNumber 0, 0, 5, 0 shows 1, 2, 5, 6.
        last = item.listNumber > 0 ? item.listNumber : last + 1;
        number = last;
      }
      out_ += "<li class=\"l";
      AppendInt(out_, level);
      if (decimal) {
        out_ += "\" value=\"";
        AppendInt(out_, number);
      }
      out_ += "\">";
      // The marker span goes inside the p, ahead of the paragraph's items.
      paragraphOpen(item);
      // The marker takes the size, weight and colour of the paragraph's first text; its own face.
      out_ += "<span class=\"bq-marker";
      const std::size_t textStyle = static_cast<std::size_t>(paragraphTextStyle(index));
      if (textStyle < classes_->text.size()) {  // a sheet may have no text styles at all
        out_ += " t";
        // Css writes .mN rules after .tN rules, so the level's font face wins over the text
        // style's.
        AppendInt(out_, classes_->text[textStyle]);
      }
      out_ += " m";
      AppendInt(out_, level);
      out_ += "\" aria-hidden=\"true\">";
      if (decimal) {
        AppendInt(out_, number);
        out_ += '.';
      } else {
        html::AppendText(out_, lv.bulletText);
      }
      out_ += "</span>";
    } else {
      closeList();
      paragraphOpen(item);
    }
  }

  void paragraphOpen(const Item& item) {
    out_ += "<p class=\"p";
    AppendInt(out_, classes_->para[static_cast<std::size_t>(item.paraStyle)]);
    if (item.pageBreakBefore) out_ += " bq-break";
    out_ += "\">";
    paragraphEmpty_ = true;
  }

  void endParagraph() {
    // The link closes first so that its a or span ends before the p.
    closeLink();
    if (paragraphEmpty_) out_ += xhtml_ ? "<br/>" : "<br>";  // an empty line keeps its height
    out_ += list_ ? "</p></li>\n" : "</p>\n";
  }

  void closeList() {
    if (!list_) return;
    out_ += list_->decimal ? "</ol>\n" : "</ul>\n";
    list_.reset();
  }

  // Run text: line ends inside a run are line breaks, one for one, as in the view.
  void text(std::string_view t) { html::AppendRunText(out_, t, xhtml_); }

  // Popup items never link; otherwise a tag is needed, and a text run links only in a jump style.
  bool isLink(const Item& item) const {
    if (!main_ || item.tag.empty()) return false;
    switch (item.kind) {
      case ItemKind::Text: return doc_->styles.textStyles[static_cast<std::size_t>(item.textStyle)].isJump;
      case ItemKind::Picture:
      case ItemKind::HotPicture:
      case ItemKind::Button: return true;
      default: return false;
    }
  }

  void item(const Item& item) {
    // Each checkpoint tag gets its id once, at its first item in the main document;
    // HtmlCheckpointId makes the same id that anchor links point to.
    if (item.checkpoint && main_ && seenCheckpoints_.emplace(item.checkpoint->tag, true).second) {
      out_ += "<span id=\"";
      out_ += HtmlCheckpointId(item.checkpoint->tag);
      out_ += "\"></span>";
    }
    if (isLink(item)) {
      // Consecutive link items with the same tag share one element; another tag or a non-link item
      // closes it.
      if (!link_ || linkTag_ != item.tag) {
        closeLink();
        openLink(item.tag);
      }
    } else {
      closeLink();
    }
    paragraphEmpty_ = false;
    switch (item.kind) {
      case ItemKind::Text:
        // An empty run writes nothing and marks the paragraph as empty.
        if (item.text.empty()) {
          paragraphEmpty_ = true;
          break;
        }
        out_ += "<span class=\"t";
        AppendInt(out_, classes_->text[static_cast<std::size_t>(item.textStyle)]);
        if (!item.hint.empty()) {
          out_ += "\" title=\"";
          html::AppendAttribute(out_, item.hint);
        }
        out_ += "\">";
        text(item.text);
        out_ += "</span>";
        break;
      case ItemKind::Break: out_ += xhtml_ ? "<br/>" : "<br>"; break;
      case ItemKind::Picture:
      case ItemKind::HotPicture: picture(item); break;
      case ItemKind::Button:
        out_ += "<span class=\"bq-button\"";
        if (!item.hint.empty()) {
          out_ += " title=\"";
          html::AppendAttribute(out_, item.hint);
          out_ += '"';
        }
        out_ += '>';
        html::AppendText(out_, item.text);
        out_ += "</span>";
        break;
      case ItemKind::CheckBox:
        out_ += "<label class=\"bq-check\"><input type=\"checkbox\" disabled";
        // XHTML needs attribute values, so disabled and checked are written in full there.
        if (xhtml_) out_ += "=\"disabled\"";
        if (item.checked) out_ += xhtml_ ? " checked=\"checked\"" : " checked";
        out_ += xhtml_ ? "/>" : ">";
        html::AppendText(out_, item.text);
        out_ += "</label>";
        break;
    }
  }

  void picture(const Item& item) {
    const std::string url = pictureUrl(item.picture);
    if (url.empty()) {
      // A picture no page can show: its hint stands in for it.
      out_ += "<span class=\"bq-missing\">[";
      html::AppendText(out_, item.hint);
      out_ += "]</span>";
      return;
    }
    out_ += "<img src=\"";
    out_ += url;
    out_ += "\" alt=\"";
    // alt is always written, empty when the item has no hint; title only when there is one.
    html::AppendAttribute(out_, item.hint);
    out_ += '"';
    if (!item.hint.empty()) {
      out_ += " title=\"";
      html::AppendAttribute(out_, item.hint);
      out_ += '"';
    }
    if (item.width > 0) {
      out_ += " width=\"";
      AppendInt(out_, item.width);
      out_ += '"';
    }
    if (item.height > 0) {
      out_ += " height=\"";
      AppendInt(out_, item.height);
      out_ += '"';
    }
    out_ += xhtml_ ? "/>" : ">";
  }

  // The URL of a picture handed to the sink (BMP and ICO as PNG), escaped for an attribute;
  // empty when it cannot be shown.
  std::string pictureUrl(std::span<const std::uint8_t> bytes) {
    const PictureFormat format = DetectPictureFormat(bytes.data(), bytes.size());
    std::string url;
    // Formats other than these and BMP or ICO leave url empty and give no picture.
    if (format == PictureFormat::Jpeg || format == PictureFormat::Png || format == PictureFormat::Gif) {
      url = resources_.AddPicture(bytes, Extension(format));
    } else if (format == PictureFormat::Bmp || LooksLikeIco(bytes)) {
      try {
        // BMP and ICO are converted to PNG first; a conversion that throws EBmpError gives no
        // picture.
        const std::vector<std::uint8_t> png = BmpOrIcoToPng(bytes);
        url = resources_.AddPicture(png, "png");
      } catch (const EBmpError&) {
        return {};
      }
    }
    // A sink URL with a scheme is refused; the rest is escaped for the attribute.
    if (url.empty() || html::HasScheme(url)) return {};
    return html::Url(url);
  }

  void openLink(const std::string& tag) {
    HtmlLink link = links_.Resolve(tag);
    if (link.kind == HtmlLinkKind::Web && StartsWithNoCase(link.target, "www.")) link.target = "https://" + link.target;
    // Web links must be http, https or mailto; page and download links must be relative and not
    // empty. Any that fail become Inert, which shows the text with its target after it instead of
    // a link.
    const bool unsafe = (link.kind == HtmlLinkKind::Web && !html::IsWebUrl(link.target)) ||
                        ((link.kind == HtmlLinkKind::Page || link.kind == HtmlLinkKind::Download) &&
                         (html::HasScheme(link.target) || link.target.empty()));
    if (unsafe) link.kind = HtmlLinkKind::Inert;
    linkTag_ = tag;
    link_ = link;
    switch (link.kind) {
      case HtmlLinkKind::None:
        break;
      case HtmlLinkKind::Anchor:
        out_ += "<a class=\"bq-link\" href=\"#";
        out_ += HtmlCheckpointId(link.target);
        out_ += "\">";
        break;
      case HtmlLinkKind::Page:
        out_ += "<a class=\"bq-link\" href=\"";
        html::AppendUrl(out_, link.target);
        out_ += "\">";
        break;
      case HtmlLinkKind::Download:
        out_ += "<a class=\"bq-link\" href=\"";
        html::AppendUrl(out_, link.target);
        out_ += "\" download=\"";
        html::AppendAttribute(out_, html::DownloadName(link.name.empty() ? link.target : link.name));
        out_ += "\">";
        break;
      case HtmlLinkKind::Web:
        out_ += "<a class=\"bq-link\" href=\"";
        html::AppendUrl(out_, link.target);
        out_ += "\" rel=\"noopener noreferrer nofollow\">";
        break;
      case HtmlLinkKind::Popover: {
        // Footnotes are keyed by name and target joined with a NUL byte and numbered from 1 in
        // order of first use, so repeated popovers share one footnote.
        auto [it, added] = footnoteIds_.emplace(link.name + '\0' + link.target, footnotes_.size() + 1);
        if (added) footnotes_.push_back(link);
        out_ += "<a class=\"bq-link\" href=\"#fn-";
        AppendInt(out_, static_cast<long long>(it->second));
        out_ += xhtml_ ? "\" epub:type=\"noteref\" role=\"doc-noteref\">" : "\" role=\"doc-noteref\">";
        break;
      }
      case HtmlLinkKind::Inert:
        out_ += "<span class=\"bq-inert\">";
        break;
    }
  }

  void closeLink() {
    if (!link_) return;
    // None opened nothing and closes nothing; an Inert link writes its target after the linked
    // text before ending its span.
    switch (link_->kind) {
      case HtmlLinkKind::None: break;
      case HtmlLinkKind::Inert:
        out_ += " <span class=\"bq-target\">";
        html::AppendText(out_, link_->target);
        out_ += "</span></span>";
        break;
      default: out_ += "</a>"; break;
    }
    link_.reset();
  }

  void footnotes() {
    for (std::size_t i = 0; i < footnotes_.size(); ++i) {
      out_ += "<aside class=\"bq-footnote\" id=\"fn-";
      AppendInt(out_, static_cast<long long>(i + 1));
      out_ += xhtml_ ? "\" epub:type=\"footnote\" role=\"doc-footnote\">" : "\" role=\"doc-footnote\">";
      if (!footnotes_[i].name.empty()) {
        out_ += "<p class=\"bq-footnote-title\">";
        html::AppendText(out_, footnotes_[i].name);
        out_ += "</p>";
      }
      out_ += "<p>";
      // The footnote body is the link's target, written as run text.
      text(footnotes_[i].target);
      out_ += "</p></aside>\n";
    }
  }

  const HtmlNote& note_;
  HtmlStyles& styles_;
  HtmlLinkResolver& links_;
  HtmlResourceSink& resources_;
  const HtmlOptions& options_;
  const bool xhtml_;
  std::string out_;

  const Document* doc_ = nullptr;
  bool main_ = true;
  const HtmlStyles::SheetClasses* classes_ = nullptr;
  std::optional<OpenList> list_;
  std::map<std::pair<int, int>, int> lastNumber_;  // (list style, level) → number shown last
  bool paragraphEmpty_ = true;
  std::optional<HtmlLink> link_;
  std::string linkTag_;
  // Only the keys are used: a tag is present once its id has been written.
  std::unordered_map<std::string, bool> seenCheckpoints_;
  std::vector<HtmlLink> footnotes_;
  // Maps the name-NUL-target key to the footnote's 1-based number.
  std::unordered_map<std::string, std::size_t> footnoteIds_;
};

}  // namespace

// A sheet equal to the previous one returns the cached classes without interning again; the page
// break colour comes from the first sheet added.
const HtmlStyles::SheetClasses& HtmlStyles::Add(const StyleSheet& sheet) {
  if (haveLast_ && sheet == lastSheet_) return lastClasses_;
  if (!pageBreakColorSet_) pageBreakColor_ = sheet.pageBreakColor, pageBreakColorSet_ = true;
  SheetClasses c;
  for (const TextStyle& s : sheet.textStyles) c.text.push_back(Intern(text_, s));
  for (const ParaStyle& s : sheet.paraStyles) c.para.push_back(Intern(para_, s));
  for (const ListStyle& l : sheet.listStyles) {
    // Level classes are indexed as levels[list style][level], matching the item fields.
    c.levels.emplace_back();
    for (const ListLevel& lv : l.levels) c.levels.back().push_back(Intern(levels_, lv));
  }
  lastSheet_ = sheet;
  lastClasses_ = std::move(c);
  haveLast_ = true;
  return lastClasses_;
}

int HtmlStyles::NoteClass(const Document& doc) {
  std::string rule;
  Property(rule, "background-color", ColorCss(doc.background.color));
  const Layout& m = doc.layout;
  rule += "padding:";
  for (int v : {m.topMargin, m.rightMargin, m.bottomMargin, m.leftMargin}) {
    AppendInt(rule, std::clamp(v, 0, 10000));
    rule += "px ";
  }
  // Example: margins 5, 5, 5, 5 give "padding:5px 5px 5px 5px;", the trailing space overwritten by
  // the semicolon; equal rules share one note class.
  rule.back() = ';';
  return Intern(noteRules_, rule);
}

int HtmlStyles::BackgroundClass(std::string_view url) {
  std::string rule = "background-image:url(";
  html::AppendCssString(rule, url);
  rule += ')';
  // An existing rule is found in the map, so each picture URL gets one class; a new rule takes the
  // next index.
  const auto [it, added] = backgroundClasses_.try_emplace(rule, static_cast<int>(backgroundRules_.size()));
  if (added) backgroundRules_.push_back(rule);
  return it->second;
}

// Class numbers are indexes into the interned lists, so this runs after every note has been
// written to include all of them.
std::string HtmlStyles::Css() const {
  std::string css =
      "/* The notes' styles: .tN text, .pN paragraphs, .lN/.mN list levels and their markers,\n"
      "   .nN a note's background colour and margins, .gN its background picture. */\n"
      ".bq-note{position:relative;overflow-wrap:break-word}\n"
      ".bq-note p{margin:0}\n"
      ".bq-list{list-style:none;margin:0;padding:0}\n"
      ".bq-list p{text-indent:0}\n"
      ".bq-marker{display:inline-block}\n"
      ".bq-list .bq-marker{text-decoration:none;background-color:transparent;vertical-align:baseline}\n"
      "a.bq-link{color:inherit;text-decoration:none}\n"
      ".bq-target{font-family:monospace;font-size:smaller}\n"
      ".bq-button{display:inline-block;border:1px solid;padding:0 4px;border-radius:3px}\n"
      ".bq-missing{color:GrayText}\n"
      ".bq-bg-tiled{background-repeat:repeat;background-attachment:fixed}\n"
      ".bq-bg-scroll{background-repeat:repeat;background-attachment:local}\n"
      ".bq-bg-stretched{background-repeat:no-repeat;background-size:100% 100%}\n"
      ".bq-bg-centered{background-repeat:no-repeat;background-position:center}\n"
      ".bq-popup{max-width:300px;margin:8px 20px 8px auto;border:1px solid}\n"
      ".bq-popup-caption{font-weight:bold;margin:0;padding:2px 4px;background-color:#A6D2FF;color:#000000}\n"
      ".bq-footnote{border-top:1px solid;margin-top:1em;font-size:smaller}\n"
      ".bq-footnote-title{font-weight:bold}\n";
  css += ".bq-break{break-before:page;border-top:1px dashed ";
  const std::string breakColor = ColorCss(pageBreakColor_);
  css += breakColor.empty() ? "currentColor" : breakColor;
  css += "}\n";
  for (std::size_t i = 0; i < text_.size(); ++i) TextCss(css, static_cast<int>(i), text_[i]);
  for (std::size_t i = 0; i < para_.size(); ++i) ParaCss(css, static_cast<int>(i), para_[i]);
  for (std::size_t i = 0; i < levels_.size(); ++i) LevelCss(css, static_cast<int>(i), levels_[i]);
  for (std::size_t i = 0; i < noteRules_.size(); ++i) {
    css += ".n";
    AppendInt(css, static_cast<long long>(i));
    css += '{';
    css += noteRules_[i];
    css += "}\n";
  }
  for (std::size_t i = 0; i < backgroundRules_.size(); ++i) {
    css += ".g";
    AppendInt(css, static_cast<long long>(i));
    css += '{';
    css += backgroundRules_[i];
    css += "}\n";
  }
  return css;
}

std::string WriteNoteHtml(const HtmlNote& note, HtmlStyles& styles, HtmlLinkResolver& links,
                          HtmlResourceSink& resources, const HtmlOptions& options) {
  // A note without text writes nothing and leaves the styles untouched.
  if (!note.text) return {};
  return Writer(note, styles, links, resources, options).write();
}

std::string WriteHtmlPage(std::string_view title, std::string_view cssUrl, std::string_view body, HtmlFlavor flavor) {
  std::string out;
  if (flavor == HtmlFlavor::Xhtml) {
    // The epub namespace declared here is the one the XHTML output's epub:type attributes use.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
           "<head>\n<meta charset=\"UTF-8\"/>\n<title>";
  } else {
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  }
  html::AppendText(out, title);
  out += "</title>\n";
  // The stylesheet link is written only for a non-empty address without a scheme; body is inserted
  // as it is.
  if (!cssUrl.empty() && !html::HasScheme(cssUrl)) {
    out += "<link rel=\"stylesheet\" href=\"";
    html::AppendUrl(out, cssUrl);
    out += flavor == HtmlFlavor::Xhtml ? "\"/>\n" : "\">\n";
  }
  out += "</head>\n<body>\n";
  out += body;
  out += "</body>\n</html>\n";
  return out;
}

std::string HtmlCheckpointId(std::string_view tag) {
  std::string id = "c-";
  for (unsigned char c : tag) {
    // Letters, digits and '-' are kept; every other byte, '_' included, becomes '_' and two hex
    // digits, so different tags never share an id. Example: "a b" gives "c-a_20b".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      id += static_cast<char>(c);
    } else {
      id += '_';
      id += kHex[c >> 4];
      id += kHex[c & 0xF];
    }
  }
  return id;
}

std::string HtmlItemId(int item) { return "i-" + std::to_string(item); }

}  // namespace brenquil
