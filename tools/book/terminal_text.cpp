#include "tools/book/terminal_text.h"

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"

namespace brenquil::tool {

namespace {

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not a well-formed one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t sequenceLength(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (at + n > s.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return n;
}

// Printable ASCII that escape() leaves as it is: most texts, as a listing of a million names
// shows.
bool showsAsItIs(std::string_view text, bool backslash) {
  return std::all_of(text.begin(), text.end(), [backslash](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7F && (c != '\\' || !backslash);
  });
}

std::string escape(std::string_view text, bool backslash) {
  if (showsAsItIs(text, backslash)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = sequenceLength(text, i);
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    ++i;
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\' && backslash) out += "\\\\";
    else if (c < 0x20 || c == 0x7F || c >= 0x80) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string EscapeForLine(std::string_view utf8) { return escape(utf8, true); }

std::string MemberNameForTerminal(const TDirItem& item) {
  const bool ascii = std::all_of(item.Name.begin(), item.Name.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii || item.hasUtf8Name()) return EscapeForLine(item.Name);
  // Bytes the code page cannot read are shown as they are, escaped, rather than dropped.
  return EscapeForLine(AnsiToUtf8(item.Name).value_or(item.Name));
}

std::string_view MemberNameForTerminal(const TDirItem& item, std::string& room) {
  if (showsAsItIs(item.Name, true)) return item.Name;
  room = MemberNameForTerminal(item);
  return room;
}

std::optional<std::string> NameFromTerminal(const std::string& typed) { return Utf8ToAnsi(typed); }

std::string MessageForTerminal(const std::string& message) {
  if (IsValidUtf8(message)) return escape(message, false);
  return escape(AnsiToUtf8(message).value_or(message), false);
}

}  // namespace brenquil::tool
