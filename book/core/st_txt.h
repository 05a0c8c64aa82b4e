#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil {

// The first version whose table of contents starts at line 12 instead of line 1.
inline constexpr int kTocLine12Version = 310;

// The lines of "[st].txt" that the reader uses.
struct StTxt {
  std::vector<std::string> lines;
  const std::string& line(std::size_t i) const;  // "" beyond the end
  const std::string& bookPassword() const { return line(0); }
  const std::string& schemeMember() const { return line(2); }
  const std::string& settingsLine() const { return line(3); }
};
StTxt ParseStTxt(std::string_view text);
// Only the first `count` lines: what the reader needs before the entries.
StTxt ParseStTxt(std::string_view text, std::size_t count);
inline constexpr std::size_t kStTxtHeadLines = 4;

// The first table-of-contents line for a book of this version.
std::size_t FirstTocLine(int version);

// The settings line: title, list width and window width separated by "%~,".
struct BookWindowSettings {
  std::optional<std::string> title;    // set when not empty
  std::optional<int> listWidth;        // 0 becomes 1; -99, other negatives and non-integers ignored
  std::optional<int> windowWidth;      // only values above 100
};
BookWindowSettings ParseSettingsLine(std::string_view line);
inline constexpr char kSettingsSeparator[] = "%~,";
// The settings line with the fields as given: a width ParseSettingsLine ignores or changes is
// written all the same, an absent field is left empty. Nothing when the title holds the
// separator (in any letter case) or a line break, which would move the fields after it.
std::optional<std::string> FormatSettingsLine(const BookWindowSettings& settings);

}  // namespace brenquil
