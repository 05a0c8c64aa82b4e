/*
 * Reads the lines of a book's "[st].txt" and its settings line, and writes the settings line back.
 */
#include "book/core/st_txt.h"

#include "base/split_field.h"
#include "base/text_util.h"

namespace brenquil {

const std::string& StTxt::line(std::size_t i) const {
  static const std::string empty;
  // Past the end, a line reads as a single static empty string.
  return i < lines.size() ? lines[i] : empty;
}

StTxt ParseStTxt(std::string_view text) { return StTxt{SplitLines(text)}; }

StTxt ParseStTxt(std::string_view text, std::size_t count) {
  // The lines break as SplitLines breaks them: CR LF, CR or LF.
  StTxt st;
  // Stops after count lines. A text that ends with a break gives no empty line after it.
  for (std::size_t at = 0; at < text.size() && st.lines.size() < count;) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    st.lines.emplace_back(text.substr(at, end - at));
    // A CR followed by LF counts as one break.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return st;
}

std::size_t FirstTocLine(int version) { return version < kTocLine12Version ? 1 : 12; }

BookWindowSettings ParseSettingsLine(std::string_view line) {
  BookWindowSettings s;
  const std::string title = SplitField(line, kSettingsSeparator, 1);
  if (!title.empty()) s.title = title;
  // A missing or non-integer field reads as -99 and is ignored. A 0 becomes 1.
  const int list = ParseInt(SplitField(line, kSettingsSeparator, 2)).value_or(-99);
  if (list == 0) s.listWidth = 1;
  else if (list >= 1) s.listWidth = list;
  const int width = ParseInt(SplitField(line, kSettingsSeparator, 3)).value_or(-99);
  // Widths of 100 or less are ignored.
  if (width > 100) s.windowWidth = width;
  return s;
}

std::optional<std::string> FormatSettingsLine(const BookWindowSettings& s) {
  const std::string title = s.title.value_or("");
  if (title.find_first_of("\r\n") != std::string::npos ||
      AsciiLower(title).find(kSettingsSeparator) != std::string::npos)
    return std::nullopt;
  const auto number = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); };
  return title + kSettingsSeparator + number(s.listWidth) + kSettingsSeparator + number(s.windowWidth);
}

}  // namespace brenquil
