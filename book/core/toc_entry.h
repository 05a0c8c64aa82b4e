#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brenquil {

// Where each field of a table-of-contents line lies: 0-based offset and width. The title runs
// from kTocTitleOffset to the end of the line.
struct TocColumn {
  std::size_t offset;
  std::size_t width;
};
inline constexpr TocColumn kTocNoteId{0, 18};
inline constexpr TocColumn kTocLevel{18, 2};
inline constexpr TocColumn kTocNumber{20, 2};
inline constexpr TocColumn kTocLockFlags{22, 8};
inline constexpr TocColumn kTocColumn31{30, 7};
inline constexpr TocColumn kTocColumn38{37, 14};
inline constexpr TocColumn kTocColumn52{51, 8};
inline constexpr TocColumn kTocColumn60{59, 18};
inline constexpr TocColumn kTocIconKind{77, 2};
inline constexpr std::size_t kTocTitleOffset = 79;

inline constexpr std::size_t kTocEntryMinLength = kTocTitleOffset + 1;
inline constexpr std::size_t kNoteIdLength = kTocNoteId.width;

// The record kept with every tree node; each text holds exactly the characters of its columns
// of the table-of-contents line, blanks included.
struct NoteNodeData {
  std::string NoteId;               // kTocNoteId
  std::int32_t Column21Number = 0;  // kTocNumber
  std::string LockFlags;            // kTocLockFlags; "1..." marks a locked entry
  std::string Column31Text;         // kTocColumn31
  std::string Column38Text;         // kTocColumn38
  std::string Column52Text;         // kTocColumn52
  std::string Column60Text;         // kTocColumn60
  std::string IconKind;             // kTocIconKind
  std::string Title;                // from kTocTitleOffset to the end

  bool locked() const { return !LockFlags.empty() && LockFlags.front() == '1'; }
};

// One entry line (at least kTocEntryMinLength characters) and its columns.
class TocEntry {
 public:
  explicit TocEntry(std::string line) : line_(std::move(line)) {}
  const std::string& line() const { return line_; }
  std::string_view noteId() const { return column(kTocNoteId); }
  std::string_view lockFlags() const { return column(kTocLockFlags); }
  std::string_view iconKind() const { return column(kTocIconKind); }
  std::string_view title() const { return std::string_view(line_).substr(kTocTitleOffset); }
  bool locked() const { return line_[kTocLockFlags.offset] == '1'; }

 private:
  std::string_view column(TocColumn c) const { return std::string_view(line_).substr(c.offset, c.width); }
  std::string line_;
};

// Reads one entry line (at least kTocEntryMinLength characters) into its record. Throws
// Error (ErrorKind::BookFormat) when the kTocNumber columns are not an integer.
NoteNodeData ParseTocEntry(std::string_view line);
// The level in the kTocLevel columns; Error (ErrorKind::BookFormat) when it is not an integer.
int TocEntryLevel(std::string_view line);
// The number in the kTocNumber columns; Error (ErrorKind::BookFormat) when it is not an integer.
int TocEntryNumber(std::string_view line);

// Writes an entry line in the exact columns; fields longer than their columns are cut.
std::string FormatTocEntry(const NoteNodeData& data, int level);

// The picture of a node in the image list: padlock, marked icons, books and pages.
int TocImageIndex(const NoteNodeData& data, bool hasChildren, bool expanded, bool selected);
int TocImageIndex(const TocEntry& entry, bool hasChildren, bool expanded, bool selected);

}  // namespace brenquil
