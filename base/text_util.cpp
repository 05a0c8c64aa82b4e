/*
 * Plain text helpers shared by the ini, field and code page code: line splitting, trimming,
 * integer parsing, ASCII case and file extensions. All of them work on bytes; only
 * Utf8SequenceLength looks at UTF-8 structure.
 */
#include "base/text_util.h"

#include <charconv>
#include <cstdint>

namespace brenquil {

// CR, LF and CR LF each end one line. A last line without a break is kept, a trailing break adds
// no empty line, and empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string_view Trim(std::string_view text) {
  // Every control byte counts as blank, as well as the space.
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only spaces are skipped before the sign. Parsing into 64 bits first lets the range checks below
// see values too large for an int.
std::optional<int> ParseInt(std::string_view text, bool allowHex) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (allowHex && !text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (allowHex && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Refuses an empty number and a second sign, such as "--5" or "$-1".
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (base == 16) {
    // Hexadecimal texts name the 32 bits directly.
    if (value > 0xFFFFFFFFu) return std::nullopt;
    // Hexadecimal is the 32-bit pattern, so "$FFFFFFFF" gives -1.
    const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return negative ? -bits : bits;
  }
  const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  // The first test keeps the 64-bit cast from wrapping. "-2147483648" is accepted, while
  // "2147483648" is refused.
  if (value > 0x80000000u || signedValue > INT32_MAX || signedValue < INT32_MIN) return std::nullopt;
  return static_cast<int>(signedValue);
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so strings of different lengths are never lower-cased.
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

std::string_view FileExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t sep = name.find_last_of("/\\");
  // The result keeps the dot, so "c.txt" gives ".txt". A dot only inside a folder name, as in
  // "a.b/c", gives "".
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return name.substr(dot);
}

// Returns the length of the well-formed UTF-8 sequence at `at`, or 0 when it is malformed or cut
// short; `at` must be inside the text. The narrowed second-byte ranges refuse overlong forms,
// surrogates and values above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (at + n > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return n;
}

}  // namespace brenquil
