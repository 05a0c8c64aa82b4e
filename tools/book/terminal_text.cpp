/*
 * Converts between the terminal's UTF-8 and the archive's ANSI names, and escapes text so it stays
 * on one line. All escaping goes through escape(), and its backslash flag is the only difference
 * between EscapeForLine and MessageForTerminal. MessageForTerminal also first converts text that
 * is not valid UTF-8 from ANSI.
 */
#include "tools/book/terminal_text.h"

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"
#include "base/text_util.h"

namespace brenquil::tool {

namespace {

// Printable ASCII that escape() leaves as it is: most texts, as a listing of a million names
// shows.
bool showsAsItIs(std::string_view text, bool backslash) {
  return std::all_of(text.begin(), text.end(), [backslash](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7F && (c != '\\' || !backslash);
  });
}

std::string escape(std::string_view text, bool backslash) {
  // Text that needs no change is copied out without the per-byte loop.
  if (showsAsItIs(text, backslash)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A multi-byte UTF-8 sequence is kept whole, while a length of 1 or 0 sends one byte through
    // the escapes below, so a lone invalid byte 0xC3 becomes \xC3.
    const std::size_t n = Utf8SequenceLength(text, i);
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
      // Five bytes hold the four characters of \xNN plus the terminating NUL.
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
    const std::size_t n = Utf8SequenceLength(text, i);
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
  // Returns a view of the item's own name when nothing needs escaping; otherwise room holds the
  // text, and room must outlive the returned view.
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
