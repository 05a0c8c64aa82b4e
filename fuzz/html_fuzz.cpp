// Reads the input as an RVF document and writes it as an XHTML note, with links of every kind
// whose targets are the items' own tags. The output must be UTF-8 without forbidden controls,
// and every tag in it one the writer makes, with quoted attribute values: nothing a document
// holds may open an element or an attribute of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "richview/core/document.h"
#include "richview/core/html_writer.h"
#include "richview/core/rvf.h"

namespace {

using namespace brenquil;

class TagLinks : public HtmlLinkResolver {
 public:
  HtmlLink Resolve(const std::string& linkText) override {
    const auto kind = static_cast<HtmlLinkKind>(linkText.empty() ? 0 : static_cast<unsigned char>(linkText[0]) % 7);
    return {kind, linkText, linkText};
  }
};

class TagPictures : public HtmlResourceSink {
 public:
  std::string AddPicture(std::span<const std::uint8_t> bytes, std::string_view extension) override {
    return std::string(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 12)) + "." +
           std::string(extension);
  }
};

bool KnownElement(std::string_view name) {
  static constexpr std::string_view kNames[] = {"div", "p", "span", "a", "br", "img", "ul", "ol", "li", "aside", "label", "input"};
  for (std::string_view n : kNames)
    if (n == name) return true;
  return false;
}

void Check(std::string_view html) {
  for (std::size_t i = 0; i < html.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(html[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) std::abort();
    if (c == '>') std::abort();  // outside a tag: text escapes it
    if (c != '<') continue;
    std::size_t j = i + 1 + (html[i + 1] == '/' ? 1 : 0);
    const std::size_t nameEnd = html.find_first_of(" />", j);
    if (nameEnd == std::string_view::npos || !KnownElement(html.substr(j, nameEnd - j))) std::abort();
    j = nameEnd;
    while (html[j] != '>') {
      if (html[j] == '"') {
        const std::size_t close = html.find('"', j + 1);
        if (close == std::string_view::npos || html.substr(j + 1, close - j - 1).find('<') != std::string_view::npos)
          std::abort();
        j = close;
      }
      ++j;
      if (j >= html.size()) std::abort();
    }
    i = j;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Result<Document> read = ReadRvf(data, size);
  if (!read) return 0;
  const Document& doc = read.value();
  TagLinks links;
  TagPictures pictures;
  HtmlStyles styles;
  HtmlNote note;
  note.text = &doc;
  note.popup = &doc;
  note.popupCaption = doc.items.empty() ? std::string() : doc.items.front().text;
  HtmlOptions options;
  options.flavor = HtmlFlavor::Xhtml;
  options.itemAnchors = {0, 1, 2};
  Check(WriteNoteHtml(note, styles, links, pictures, options));
  const std::string css = styles.Css();
  if (css.find('<') != std::string::npos) std::abort();
  return 0;
}
