/*
 * Escapes book text for each place it lands in HTML: element text, run text with line breaks,
 * attribute values, URLs, URL path segments, CSS strings and download names, plus two URL scheme
 * tests. The text functions share Sanitize, which walks the input once with a 256-entry table per
 * context, copies runs of plain bytes in one append, drops control bytes, hands escaped ASCII to a
 * per-context callback and checks each UTF-8 sequence whole through ValidSequence. Escaping a new
 * character in a context means listing it in that context's table and handling it in the callback.
 */
#include "richview/core/html_escape.h"

#include <array>
#include <cctype>

namespace brenquil::html {

namespace {

enum Kind : std::uint8_t {
  kPlain = 0,  // copied as it is
  kDrop,       // a control character XML does not allow
  kEscape,     // an ASCII character the context escapes
  kMulti,      // the lead or continuation byte of a UTF-8 sequence, checked as a whole
};

// Per context: what each byte is. Tab, line feed and carriage return are plain.
using Table = std::array<Kind, 256>;

// Controls and DEL drop, except tab, line feed and carriage return; every byte from 0x80 goes to
// the UTF-8 check. The listed characters are set last, so they win: kRunTable lists the line ends,
// which turns them from plain into escaped.
constexpr Table MakeTable(std::string_view escaped) {
  Table t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = kDrop;
  t['\t'] = t['\n'] = t['\r'] = kPlain;
  t[0x7F] = kDrop;
  for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = kMulti;
  for (char c : escaped) t[static_cast<unsigned char>(c)] = kEscape;
  return t;
}

constexpr Table kTextTable = MakeTable("&<>");
constexpr Table kAttributeTable = MakeTable("&<>\"'");
constexpr Table kRunTable = MakeTable("&<>\r\n");

// The length of the valid UTF-8 sequence at `s[i]` of a character XML allows, or 0.
std::size_t ValidSequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  std::size_t n;
  // Only kMulti bytes get here, so s[i] exists. Leads C0, C1, F5 and up, and continuation bytes
  // met as a lead, are refused. Example: C3 A9 gives n=2 and cp=0x03, then (0x03<<6)|0x29 = 0xE9,
  // length 2.
  if (lead >= 0xC2 && lead <= 0xDF) n = 2, cp = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, cp = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, cp = lead & 0x07u;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused; two-byte overlongs never get here because
  // C0 and C1 are not accepted as leads.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;  // overlong, too large
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;                                            // surrogates
  return n;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

template <typename Escape>
void Sanitize(std::string& out, std::string_view s, const Table& table, Escape escape) {
  // plainFrom marks where the pending copied run starts and flush appends s[plainFrom, i), so
  // every branch that writes anything else flushes first to keep order. Example "a<b": at '<'
  // flush writes "a", escape writes "&lt;", plainFrom moves to 2, the final flush writes "b".
  std::size_t i = 0, plainFrom = 0;
  const auto flush = [&] { out.append(s.data() + plainFrom, i - plainFrom); };
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (table[c]) {
      case kPlain: ++i; continue;
      case kDrop: flush(); plainFrom = ++i; continue;
      case kEscape: flush(); escape(out, static_cast<char>(c)); plainFrom = ++i; continue;
      case kMulti: {
        char32_t cp = 0;
        const std::size_t n = ValidSequence(s, i, cp);
        // Only the bad lead byte is replaced and the scan resumes at the next byte, so each stray
        // continuation byte after it gets its own replacement.
        if (n == 0) {
          flush();
          out += kReplacement;
          plainFrom = ++i;
        } else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF) {
          flush();
          plainFrom = i += n;
        } else {
          i += n;
        }
        continue;
      }
    }
  }
  flush();
}

void EscapeMarkup(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
  }
}

constexpr char kHex[] = "0123456789ABCDEF";

void PercentByte(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Only s is lowered, so each prefix passed in must be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

void AppendText(std::string& out, std::string_view text) { Sanitize(out, text, kTextTable, EscapeMarkup); }

void AppendRunText(std::string& out, std::string_view text, bool xhtml) {
  const char* const br = xhtml ? "<br/>" : "<br>";
  Sanitize(out, text, kRunTable, [br](std::string& o, char c) {
    if (c == '\r' || c == '\n') o += br;
    else EscapeMarkup(o, c);
  });
}

void AppendAttribute(std::string& out, std::string_view text) {
  Sanitize(out, text, kAttributeTable, EscapeMarkup);
}

std::string Attribute(std::string_view text) {
  std::string out;
  AppendAttribute(out, text);
  return out;
}

void AppendUrl(std::string& out, std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    // A '%' stays only when two hex digits follow it: "%41" is kept, "%zz" becomes "%25zz". '&'
    // stays a character but is written as an entity for the attribute.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`' ||
        c == '{' || c == '}' || c == '|' || c == '^' ||
        (c == '%' && !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2])))) {
      PercentByte(out, c);
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string Url(std::string_view url) {
  std::string out;
  AppendUrl(out, url);
  return out;
}

std::string PathSegment(std::string_view name) {
  // "." and ".." consist of allowed characters and would pass unchanged, so they are spelled out;
  // "a/b" gives "a%2Fb".
  if (name.empty()) return "_";
  if (name == ".") return "%2E";
  if (name == "..") return "%2E%2E";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
    else PercentByte(out, c);
  }
  return out;
}

void AppendCssString(std::string& out, std::string_view text) {
  std::string clean;
  // The first pass, with nothing escaped, only drops controls and replaces bad UTF-8; the second
  // writes CSS hex escapes, whose trailing space ends the escape so a following hex digit is not
  // read into it.
  Sanitize(clean, text, MakeTable(""), [](std::string&, char) {});
  out += '"';
  for (unsigned char c : clean) {
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\n' || c == '\r' || c == '\t') {
      out += '\\';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string DownloadName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  // Only the part after the last '/' or '\' is kept; listed characters override the plain class,
  // so tab and line ends become '_' too: "a:b.txt" gives "a_b.txt".
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  Sanitize(out, name, MakeTable("\t\n\r:*?\"<>|"), [](std::string& o, char) { o += '_'; });
  if (out.empty() || out == "." || out == "..") return "download";
  return out;
}

bool IsWebUrl(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "mailto:");
}

bool HasScheme(std::string_view url) {
  for (char c : url) {
    if (c == ':') return true;
    if (c == '/' || c == '?' || c == '#') return false;
  }
  return false;
}

}  // namespace brenquil::html
