/*
 * Decodes the small amount of HTML the Markdown import accepts. DecodeEntity turns numeric and
 * named character references into UTF-8, building numeric ones with AppendUtf8. AnchorNames scans
 * a fragment tag by tag and uses Attribute to pull the name or id out of each `<a …>` tag.
 */
#include "richview/core/markdown_html.h"

#include <cctype>
#include <cstdlib>

namespace brenquil::markdown {

// Zero, values above 0x10FFFF and surrogates become U+FFFD, so every input yields valid UTF-8. For
// example, 0xE9 takes the two-byte branch: 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Anything that is not "&…;" with at least one character inside comes back unchanged. So do
// numeric references with no digits, more than eight digits or trailing non-digits (strtoul must
// stop at the terminator). "&#xE9;" gives the digits "E9", which are read in base 16 as 0xE9.
std::string DecodeEntity(std::string_view e) {
  if (e.size() < 3 || e.front() != '&' || e.back() != ';') return std::string(e);
  const std::string body(e.substr(1, e.size() - 2));
  if (body[0] == '#') {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return std::string(e);
    char* end = nullptr;
    const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (*end != '\0') return std::string(e);
    std::string out;
    AppendUtf8(out, static_cast<char32_t>(cp));
    return out;
  }
  // Named references are matched exactly and case-sensitively against this table; any name not
  // listed is returned as written.
  static const struct { const char* name; const char* text; } kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
      {"nbsp", "\xC2\xA0"}, {"copy", "\xC2\xA9"}, {"reg", "\xC2\xAE"}, {"mdash", "\xE2\x80\x94"},
      {"ndash", "\xE2\x80\x93"}, {"hellip", "\xE2\x80\xA6"}};
  for (const auto& n : kNamed)
    if (body == n.name) return n.text;
  return std::string(e);
}

namespace {

// Value of attribute `name` inside one tag's text (after "<a"), quoted or not.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  // A match counts only when whitespace precedes it, so a longer attribute ending in the same
  // letters is skipped. Only spaces may surround '='. A quoted value runs to the same quote and
  // gives nullopt if that quote never comes. An unquoted value stops at whitespace, '>' or '/'.
  std::size_t pos = 0;
  while ((pos = tag.find(name, pos)) != std::string_view::npos) {
    const bool boundary = pos > 0 && std::isspace(static_cast<unsigned char>(tag[pos - 1]));
    std::size_t p = pos + name.size();
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (!boundary || p >= tag.size() || tag[p] != '=') {
      pos += name.size();
      continue;
    }
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size()) return std::nullopt;
    if (tag[p] == '"' || tag[p] == '\'') {
      const std::size_t close = tag.find(tag[p], p + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(tag.substr(p + 1, close - p - 1));
    }
    std::size_t q = p;
    while (q < tag.size() && !std::isspace(static_cast<unsigned char>(tag[q])) && tag[q] != '>' && tag[q] != '/') ++q;
    return std::string(tag.substr(p, q - p));
  }
  return std::nullopt;
}

}  // namespace

// Each '<' up to the next '>' is one tag. The tag is used only if it is 'a' or 'A' followed by
// whitespace, which excludes "<abbr>" and "</a>". name takes precedence over id, and empty values
// are skipped.
std::vector<std::string> AnchorNames(std::string_view html) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    const std::size_t close = html.find('>', pos);
    if (close == std::string_view::npos) break;
    const std::string_view tag = html.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    if (tag.size() < 2 || (tag[0] != 'a' && tag[0] != 'A') || !std::isspace(static_cast<unsigned char>(tag[1])))
      continue;
    auto name = Attribute(tag, "name");
    if (!name) name = Attribute(tag, "id");
    if (name && !name->empty()) names.push_back(*name);
  }
  return names;
}

}  // namespace brenquil::markdown
