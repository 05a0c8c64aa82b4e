#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil {

// The record kept with every tree node; each text holds exactly the characters of its columns
// of the table-of-contents line, blanks included.
struct NoteNodeData {
  std::string NoteId;          // columns 1-18
  std::int32_t Column21Number = 0;  // columns 21-22
  std::string LockFlags;       // columns 23-30; "1..." marks a locked entry
  std::string Column31Text;    // columns 31-37
  std::string Column38Text;    // columns 38-51
  std::string Column52Text;    // columns 52-59
  std::string Column60Text;    // columns 60-77
  std::string IconKind;        // columns 78-79
  std::string Title;           // column 80 to the end

  bool locked() const { return !LockFlags.empty() && LockFlags.front() == '1'; }
};

inline constexpr std::size_t kTocEntryMinLength = 80;
inline constexpr std::size_t kNoteIdLength = 18;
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

// The first table-of-contents line for a book of this version.
std::size_t FirstTocLine(int version);

// A table-of-contents entry placed in the tree.
struct TocNode {
  NoteNodeData data;
  int parent = -1;  // index of the parent node, -1 at the top level
  int depth = 0;
};

struct TocBuild {
  std::vector<TocNode> nodes;         // in display order; the entries before any error
  std::optional<std::string> error;   // why building stopped early
};

// Builds the tree from the lines from `first` on: lines shorter than 80 characters are skipped;
// levels are made relative to the first entry; a level one deeper than the previous entry nests
// under it, a shallower one climbs back, any other keeps the current parent. Throws
// EBookFormatError when there is no line `first` or its level is not an integer.
TocBuild BuildToc(const std::vector<std::string>& lines, std::size_t first);

// Reads one entry line (at least 80 characters) into its record. Throws EBookFormatError when
// columns 21-22 are not an integer.
NoteNodeData ParseTocEntry(std::string_view line);
// The level in columns 19-20; EBookFormatError when it is not an integer.
int TocEntryLevel(std::string_view line);

// Writes an entry line in the exact columns; fields longer than their columns are cut.
std::string FormatTocEntry(const NoteNodeData& data, int level);

// The picture of a node in the image list: padlock, marked icons, books and pages.
int TocImageIndex(const NoteNodeData& data, bool hasChildren, bool expanded, bool selected);

// The settings line: title, list width and window width separated by "%~,".
struct BookWindowSettings {
  std::optional<std::string> title;    // set when not empty
  std::optional<int> listWidth;        // 0 becomes 1; -99, other negatives and non-integers ignored
  std::optional<int> windowWidth;      // only values above 100
};
BookWindowSettings ParseSettingsLine(std::string_view line);
inline constexpr char kSettingsSeparator[] = "%~,";

}  // namespace brenquil
