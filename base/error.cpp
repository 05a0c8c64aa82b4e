/*
 * Builds Error messages and converts book text into UTF-8 for quoting in them.
 */
#include "base/error.h"

#include "base/code_page.h"

namespace brenquil {
namespace {

std::string shown(ErrorKind kind, const std::string& message) {
  // Only the search index kind gets a prefix; message() keeps the text without it.
  return kind == ErrorKind::SearchIndex ? "search index: " + message : message;
}

}  // namespace

Error::Error(ErrorKind kind, std::string message)
    : std::runtime_error(shown(kind, message)), kind_(kind), message_(std::move(message)) {}

// When the code page cannot read the text, each byte of 0x80 or above becomes two UTF-8 bytes; for
// example, 0xE9 gives C3 A9.
std::string BookTextForMessage(std::string_view ansi) {
  if (auto utf8 = AnsiToUtf8(ansi)) return std::move(*utf8);
  std::string latin1;
  latin1.reserve(ansi.size() * 2);
  for (const char c : ansi) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      latin1 += c;
    } else {
      latin1 += static_cast<char>(0xC0 | (b >> 6));
      latin1 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return latin1;
}

}  // namespace brenquil
