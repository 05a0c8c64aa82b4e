/*
 * Turns Markdown text into a Document by driving md4c's callback parser with a Builder. The
 * Builder tracks which blocks and spans are open as counters and flags. From them it picks text
 * and paragraph styles, list levels and checkpoints for each item it appends. Links whose target
 * starts with "button:" or "checkbox:" become control items, and images are read from files beside
 * the note. Every picture that cannot be used leaves a warning in the result. ImportMarkdown
 * constructs the Builder, runs md_parse, then calls finish to place a trailing anchor and take the
 * result.
 */
#include "richview/core/markdown_import.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "richview/core/markdown_html.h"
#include "richview/core/picture_format.h"
#include "richview/core/txt_style.h"

namespace brenquil {

namespace {

// A link target starting with one of these prefixes becomes a Button or CheckBox item; the prefix
// is removed and the rest becomes the item's tag.
constexpr std::string_view kButtonPrefix = "button:";
constexpr std::string_view kCheckBoxPrefix = "checkbox:";

// The part offsets end with an entry equal to size, so offsets[i+1] always ends part i. Entity
// parts are decoded and null-character parts get the same bytes text() uses. A null offsets array
// gives an empty string.
std::string AttrText(const MD_ATTRIBUTE& a) {
  std::string out;
  for (unsigned i = 0; a.substr_offsets && a.substr_offsets[i] < a.size; ++i) {
    const std::string_view part(a.text + a.substr_offsets[i], a.substr_offsets[i + 1] - a.substr_offsets[i]);
    if (a.substr_types[i] == MD_TEXT_ENTITY) out += markdown::DecodeEntity(part);
    else if (a.substr_types[i] == MD_TEXT_NULLCHAR) out += "\xEF\xBF\xBD";
    else out += part;
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Check-box tags are read as yes when they are a number other than 0 or the word True; "yes"
// and "no" are written as "1" and "0" so they read the way the author meant.
std::string CheckBoxTag(const std::string& value) {
  const std::string v = Lower(value);
  if (v == "yes") return "1";
  if (v == "no") return "0";
  return value;
}

// "TRUE" and "+007" read yes. "", "+", "-0", "00" and "1.5" read no.
bool TagReadsYes(const std::string& tag) {
  if (Lower(tag) == "true") return true;
  if (tag.empty()) return false;
  std::size_t i = (tag[0] == '-' || tag[0] == '+') ? 1 : 0;
  if (i == tag.size()) return false;
  bool nonZero = false;
  for (; i < tag.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(tag[i]))) return false;
    nonZero |= tag[i] != '0';
  }
  return nonZero;
}

struct ListContext {
  bool ordered = false;
  // The number the next ordered item receives, starting from the list's own start number.
  int next = 1;
};

struct LinkContext {
  std::string href, title;
  enum { Plain, Button, CheckBox } kind = Plain;
  // Text of a control link goes here through collect instead of into the document.
  std::string caption;  // controls only
};

struct ImageContext {
  std::string src, title, alt;
};

class Builder {
 public:
  // Styles are taken from TxtStyle, because currentTextStyle indexes textStyles directly by the
  // kText constants.
  explicit Builder(const MarkdownOptions& options) : options_(options) { result_.doc.styles = TxtStyle(); }

  MarkdownImport finish() {
    // The new paragraph keeps the checkpoint off the previous text; append then moves it onto this
    // item.
    if (checkpoint_) {  // an anchor after the last text still needs an item to sit on
      Item it;
      beginParagraph(kParaLeft);
      append(std::move(it));
    }
    return std::move(result_);
  }

  // Blocks only set flags. beginParagraph merely marks a paragraph pending, so a block that yields
  // no items leaves no empty paragraph.
  void enterBlock(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_QUOTE: ++quoteDepth_; break;
      case MD_BLOCK_UL: lists_.push_back({false, 1}); break;
      case MD_BLOCK_OL: lists_.push_back({true, static_cast<int>(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start)}); break;
      // The marker flag gives the list item's first appended item its list style and number;
      // append clears it afterwards.
      case MD_BLOCK_LI: listItemMarker_ = true, beginParagraph(kParaLeft); break;
      case MD_BLOCK_HR: pageBreak_ = true; break;
      case MD_BLOCK_H: heading_ = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level), beginParagraph(kParaLeft); break;
      case MD_BLOCK_CODE: codeBlock_ = true, beginParagraph(kParaLeftIndent); break;
      // A paragraph inside a quote, or a later paragraph of a list item once its marker is used,
      // is indented; the first paragraph of an item is not.
      case MD_BLOCK_P: beginParagraph(quoteDepth_ > 0 || (!lists_.empty() && !listItemMarker_) ? kParaLeftIndent : kParaLeft); break;
      // TH falls through to TD. Cells after the first are preceded by a tab, so a three-cell row
      // becomes "a\tb\tc" in one paragraph, and header text is bold.
      case MD_BLOCK_TH: tableHeader_ = true; [[fallthrough]];
      case MD_BLOCK_TD: if (cell_++ > 0) appendText("\t"); break;
      case MD_BLOCK_TR: cell_ = 0, beginParagraph(kParaLeft); break;
      case MD_BLOCK_HTML: htmlBlock_ = true; break;
      default: break;
    }
  }

  void leaveBlock(MD_BLOCKTYPE type) {
    switch (type) {
      case MD_BLOCK_QUOTE: --quoteDepth_; break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL: lists_.pop_back(); break;
      case MD_BLOCK_LI: listItemMarker_ = false; break;
      case MD_BLOCK_H: heading_ = 0; break;
      // Dropping codeBreak_ discards the break after the block's last line, so the final newline
      // adds nothing.
      case MD_BLOCK_CODE: codeBlock_ = false, codeBreak_ = false; break;
      case MD_BLOCK_TH: tableHeader_ = false; break;
      case MD_BLOCK_HTML: htmlBlock_ = false; break;
      default: break;
    }
  }

  void enterSpan(MD_SPANTYPE type, void* detail) {
    switch (type) {
      case MD_SPAN_EM: ++italic_; break;
      case MD_SPAN_STRONG: ++bold_; break;
      case MD_SPAN_DEL: ++strike_; break;
      case MD_SPAN_CODE: ++code_; break;
      case MD_SPAN_A: enterLink(*static_cast<MD_SPAN_A_DETAIL*>(detail)); break;
      case MD_SPAN_IMG: {
        const auto* d = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
        // The alt text starts empty and is filled by collect while image_ is set.
        image_ = ImageContext{AttrText(d->src), AttrText(d->title), {}};
        break;
      }
      default: break;
    }
  }

  void leaveSpan(MD_SPANTYPE type) {
    switch (type) {
      case MD_SPAN_EM: --italic_; break;
      case MD_SPAN_STRONG: --bold_; break;
      case MD_SPAN_DEL: --strike_; break;
      case MD_SPAN_CODE: --code_; break;
      case MD_SPAN_A: leaveLink(); break;
      case MD_SPAN_IMG: leaveImage(); break;
      default: break;
    }
  }

  void text(MD_TEXTTYPE type, std::string_view s) {
    switch (type) {
      case MD_TEXT_NULLCHAR: collect("\xEF\xBF\xBD"); break;
      case MD_TEXT_ENTITY: collect(markdown::DecodeEntity(s)); break;
      case MD_TEXT_SOFTBR: collect(" "); break;
      case MD_TEXT_BR:
        // A hard break inside alt text or a control caption is dropped, since those become single
        // strings.
        if (!image_ && !(link_ && link_->kind != LinkContext::Plain)) appendBreak();
        break;
      case MD_TEXT_HTML:
        // Each anchor found overwrites checkpoint_, so of several anchors before the next text
        // only the last is kept.
        for (auto& name : markdown::AnchorNames(s)) checkpoint_ = Checkpoint{name, name};
        break;
      case MD_TEXT_CODE:
        if (codeBlock_) codeText(s);
        else collect(s);
        break;
      default:
        if (htmlBlock_) {
          for (auto& name : markdown::AnchorNames(s)) checkpoint_ = Checkpoint{name, name};
        } else {
          collect(s);
        }
        break;
    }
  }

 private:
  // Text goes to the image's alt text or a control's caption when inside one, else into the document.
  void collect(std::string_view s) {
    if (image_) image_->alt += s;
    else if (link_ && link_->kind != LinkContext::Plain) link_->caption += s;
    else appendText(s);
  }

  // Lines of a code block are joined by line breaks; the final newline ends the block.
  void codeText(std::string_view s) {
    // The break for a newline is held in codeBreak_ and emitted only before further text, even in
    // a later call. "a\nb\n" gives "a", a break, then "b", with a pending break that leaveBlock
    // clears.
    std::size_t start = 0;
    while (start < s.size()) {
      if (codeBreak_) appendBreak(), codeBreak_ = false;
      const std::size_t nl = s.find('\n', start);
      appendText(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
      if (nl == std::string_view::npos) break;
      codeBreak_ = true;
      start = nl + 1;
    }
  }

  void enterLink(const MD_SPAN_A_DETAIL& d) {
    LinkContext l;
    l.href = AttrText(d.href);
    l.title = AttrText(d.title);
    if (StartsWith(l.href, kButtonPrefix)) l.kind = LinkContext::Button, l.href.erase(0, kButtonPrefix.size());
    else if (StartsWith(l.href, kCheckBoxPrefix)) l.kind = LinkContext::CheckBox, l.href.erase(0, kCheckBoxPrefix.size());
    link_ = std::move(l);
  }

  // A plain link produces no item of its own, because its text already carries href and title as
  // tag and hint. A control becomes one item holding the collected caption.
  void leaveLink() {
    if (!link_) return;
    LinkContext l = std::move(*link_);
    link_.reset();
    if (l.kind == LinkContext::Plain) return;
    Item it;
    it.kind = l.kind == LinkContext::Button ? ItemKind::Button : ItemKind::CheckBox;
    it.text = l.caption;
    it.hint = l.title;
    it.tag = l.kind == LinkContext::Button ? l.href : CheckBoxTag(l.href);
    it.checked = l.kind == LinkContext::CheckBox && TagReadsYes(it.tag);
    append(std::move(it));
  }

  // If the picture cannot be loaded, the alt text is shown as "[alt]", or nothing if alt is empty.
  void leaveImage() {
    if (!image_) return;
    ImageContext img = std::move(*image_);
    image_.reset();
    auto bytes = loadPicture(img.src);
    if (!bytes) {
      if (!img.alt.empty()) appendText("[" + img.alt + "]");
      return;
    }
    Item it;
    it.picture = std::move(*bytes);
    // An image inside a plain link becomes a HotPicture carrying the link's target; its hint is
    // the link title, falling back to the alt text.
    if (link_ && link_->kind == LinkContext::Plain) {
      it.kind = ItemKind::HotPicture;
      it.tag = link_->href;
      it.hint = !link_->title.empty() ? link_->title : img.alt;
    } else {
      it.kind = ItemKind::Picture;
      it.tag = img.title;
      it.hint = img.alt;
    }
    append(std::move(it));
  }

  std::optional<std::vector<std::uint8_t>> loadPicture(const std::string& src) {
    // Each rejection adds a warning naming the source and returns nullopt.
    if (!IsPathBesideNote(src)) {
      result_.warnings.push_back("picture not beside the note: " + src);
      return std::nullopt;
    }
    const std::string path = options_.baseFolder.empty() ? src : options_.baseFolder + "/" + src;
    // A caller-supplied loadFile replaces reading from disk.
    auto bytes = options_.loadFile ? options_.loadFile(path) : ReadWholeFile(path);
    if (!bytes) {
      result_.warnings.push_back("picture cannot be read: " + src);
      return std::nullopt;
    }
    if (DetectPictureFormat(bytes->data(), bytes->size()) == PictureFormat::Unknown) {
      result_.warnings.push_back("picture is not JPEG, PNG, GIF or BMP: " + src);
      return std::nullopt;
    }
    return bytes;
  }

  void beginParagraph(int paraStyle) {
    paragraphPending_ = true;
    paraStyle_ = paraStyle;
  }

  // Each kind shares one style named "Numbers" or "Bullets", created on first use and grown to
  // `depth` levels. Level n is indented 24*(n+1) with its marker at 24*n, so depth 3 gives text at
  // 24, 48 and 72 and markers at 0, 24 and 48. The depth counts every enclosing list, whatever its
  // kind.
  int listLevelFor(ListContext& list, int depth) {
    auto& styles = result_.doc.styles.listStyles;
    const std::string name = list.ordered ? "Numbers" : "Bullets";
    auto found = std::find_if(styles.begin(), styles.end(), [&](const ListStyle& s) { return s.name == name; });
    if (found == styles.end()) {
      styles.push_back(ListStyle{name, {}});
      found = styles.end() - 1;
    }
    while (found->levels.size() < static_cast<std::size_t>(depth)) {
      ListLevel lv;
      lv.kind = list.ordered ? ListKind::Decimal : ListKind::Bullet;
      if (list.ordered) lv.bulletText.clear(), lv.fontName = "Arial";
      lv.leftIndent = 24 * static_cast<int>(found->levels.size() + 1);
      lv.markerIndent = lv.leftIndent - 24;  // the marker one step left of its text
      found->levels.push_back(lv);
    }
    return static_cast<int>(found - styles.begin());
  }

  // Every item enters the document here. The first item after a pending paragraph, or the very
  // first item, starts the paragraph, takes any page break and list marker, and fixes
  // currentPara_, which later items of that paragraph reuse. An ordered list starting at 3 numbers
  // its items 3, 4, 5.
  void append(Item it) {
    if (paragraphPending_ || result_.doc.items.empty()) {
      it.startsParagraph = true;
      it.pageBreakBefore = pageBreak_;
      pageBreak_ = false;
      paragraphPending_ = false;
      if (listItemMarker_ && !lists_.empty()) {
        ListContext& list = lists_.back();
        const int depth = static_cast<int>(lists_.size());
        it.listStyle = listLevelFor(list, depth);
        it.listLevel = depth - 1;
        it.listNumber = list.ordered ? list.next++ : 0;
        listItemMarker_ = false;
      }
      currentPara_ = paraStyle_;
    }
    it.paraStyle = currentPara_;
    // The explicit reset is needed because a moved-from optional still holds a value.
    if (checkpoint_) it.checkpoint = std::move(checkpoint_), checkpoint_.reset();
    result_.doc.items.push_back(std::move(it));
  }

  void appendBreak() {
    Item br;
    br.kind = ItemKind::Break;
    append(std::move(br));
  }

  void appendText(std::string_view s) {
    if (s.empty()) return;
    const int style = currentTextStyle();
    const std::string tag = link_ ? link_->href : std::string();
    const std::string hint = link_ ? link_->title : std::string();
    auto& items = result_.doc.items;
    // Text merges into the previous Text item only when style, tag and hint all match. No
    // paragraph or checkpoint may be pending, so that a checkpoint lands on a new item at the
    // anchor's place.
    if (!paragraphPending_ && !checkpoint_ && !items.empty()) {
      Item& last = items.back();
      if (last.kind == ItemKind::Text && last.textStyle == style && last.tag == tag && last.hint == hint) {
        last.text += s;
        return;
      }
    }
    Item it;
    it.text = std::string(s);
    it.textStyle = style;
    it.tag = tag;
    it.hint = hint;
    append(std::move(it));
  }

  // The base style is chosen in rising priority: heading, then code, then link. Bold, italic and
  // strike-out are applied on top.
  int currentTextStyle() {
    int base = kTextNormal;
    if (heading_ == 1) base = kTextHeading;
    else if (heading_ > 1) base = kTextSubheading;
    if (code_ > 0 || codeBlock_) base = kTextCourier;
    if (link_) base = kTextJump;
    TextStyle want = result_.doc.styles.textStyles[static_cast<std::size_t>(base)];
    if (bold_ > 0 || tableHeader_) want.bold = true;
    if (italic_ > 0) want.italic = true;
    if (strike_ > 0) want.strikeOut = true;
    auto& styles = result_.doc.styles.textStyles;
    if (want == styles[static_cast<std::size_t>(base)]) return base;
    // Styles the sheet lacks are added under a name saying what they add.
    std::string name = styles[static_cast<std::size_t>(base)].name;
    if (want.bold && !styles[static_cast<std::size_t>(base)].bold) name += " Bold";
    if (want.italic && !styles[static_cast<std::size_t>(base)].italic) name += " Italic";
    if (want.strikeOut) name += " Strike";
    want.name = name;
    // An equal style already in the sheet is reused, so repeated runs with the same emphasis share
    // one index.
    const auto found = std::find(styles.begin(), styles.end(), want);
    if (found != styles.end()) return static_cast<int>(found - styles.begin());
    styles.push_back(want);
    return static_cast<int>(styles.size() - 1);
  }

  const MarkdownOptions& options_;
  MarkdownImport result_;
  std::vector<ListContext> lists_;
  std::optional<LinkContext> link_;
  std::optional<ImageContext> image_;
  std::optional<Checkpoint> checkpoint_;
  int quoteDepth_ = 0, heading_ = 0, bold_ = 0, italic_ = 0, strike_ = 0, code_ = 0, cell_ = 0;
  int paraStyle_ = kParaLeft, currentPara_ = kParaLeft;
  bool paragraphPending_ = false, pageBreak_ = false, listItemMarker_ = false;
  bool codeBlock_ = false, codeBreak_ = false, tableHeader_ = false, htmlBlock_ = false;
};

// The userdata md_parse passes to each callback is the Builder given to it in ImportMarkdown.
Builder& Self(void* userdata) { return *static_cast<Builder*>(userdata); }

constexpr std::size_t kParserTailPadding = 16;

}  // namespace

bool IsPathBesideNote(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.find(':') != std::string_view::npos) return false;  // drive letters and URL schemes
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // nullopt only when the file cannot be opened.
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MarkdownImport ImportMarkdown(std::string_view markdown, const MarkdownOptions& options) {
  Builder builder(options);
  MD_PARSER parser{};
  parser.abi_version = 0;
  // Only tables and strikethrough are enabled among md4c's extensions.
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
  // Each callback returns 0 so that md4c keeps parsing.
  parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { Self(u).enterBlock(t, d); return 0; };
  parser.leave_block = [](MD_BLOCKTYPE t, void*, void* u) { Self(u).leaveBlock(t); return 0; };
  parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { Self(u).enterSpan(t, d); return 0; };
  parser.leave_span = [](MD_SPANTYPE t, void*, void* u) { Self(u).leaveSpan(t); return 0; };
  parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
    Self(u).text(t, std::string_view(s, n));
    return 0;
  };
  // The parser looks at the byte after the text in places (after a lone "1", after "[]("), so
  // it gets a copy followed by zero bytes instead of the caller's view, whose end may be the end
  // of readable memory.
  std::string padded(markdown);
  padded.append(kParserTailPadding, '\0');
  // The size passed excludes the padding, so the zero bytes are never parsed as text.
  md_parse(padded.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &builder);
  return builder.finish();
}

}  // namespace brenquil
