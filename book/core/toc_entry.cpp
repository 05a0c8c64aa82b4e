/*
 * Reads and writes the fixed-column entry lines of a table of contents. ParseTocEntry cuts each
 * column out of a line with column and reads the number with twoColumnNumber, and FormatTocEntry
 * does the reverse, padding every field with fit so the title starts at kTocTitleOffset.
 * TocImageIndex picks a picture for a node from its lock flag, icon kind, children, expansion and
 * selection.
 */
#include "book/core/toc_entry.h"

#include <cstdio>

#include "base/error.h"
#include "base/text_util.h"

namespace brenquil {
namespace {

// The columns follow one another without a gap, up to the title.
constexpr bool columnsTile() {
  const TocColumn all[] = {kTocNoteId,   kTocLevel,    kTocNumber,   kTocLockFlags, kTocColumn31,
                           kTocColumn38, kTocColumn52, kTocColumn60, kTocIconKind};
  // The widths must add up exactly: kTocNoteId ends at 18, where kTocLevel starts, and so on,
  // until kTocIconKind ends at 77 + 2 = 79 = kTocTitleOffset.
  std::size_t at = 0;
  for (const TocColumn& c : all) {
    if (c.offset != at) return false;
    at += c.width;
  }
  return at == kTocTitleOffset;
}
static_assert(columnsTile());

// The characters of column `c`, as far as the line goes.
std::string column(std::string_view line, TocColumn c) {
  // A line ending inside the column gives only what is there, as substr clamps the width.
  if (c.offset >= line.size()) return {};
  return std::string(line.substr(c.offset, c.width));
}

std::string fit(std::string_view text, TocColumn c) {
  // Cut, then padded with blanks: "ab" in kTocColumn31 becomes "ab" plus five blanks.
  std::string out(text.substr(0, c.width));
  out.resize(c.width, ' ');
  return out;
}

// The number in a two-character column, as far as the line goes. Two digits, as nearly every
// entry has, are read here; anything else goes through ParseInt, which decides what else counts
// (blanks before, a sign, hexadecimal).
int twoColumnNumber(std::string_view line, TocColumn c) {
  static_assert(kTocLevel.width == 2 && kTocNumber.width == 2);
  const std::size_t at = c.offset;
  if (line.size() >= at + 2) {
    // Characters below '0' wrap around to huge unsigned values, so one test against 9 checks for a
    // digit: " 7" gives ones 7 and a leading blank, so 7.
    const unsigned tens = static_cast<unsigned char>(line[at]) - '0';
    const unsigned ones = static_cast<unsigned char>(line[at + 1]) - '0';
    if (ones <= 9) {
      if (tens <= 9) return static_cast<int>(tens * 10 + ones);
      if (line[at] == ' ') return static_cast<int>(ones);
    }
  }
  // An offset past the end passes an empty text, which ParseInt rejects.
  const std::string_view text = at < line.size() ? line.substr(at, 2) : std::string_view();
  const auto n = ParseInt(text);
  if (!n) throw Error(ErrorKind::BookFormat, "'" + BookTextForMessage(text) + "' is not a valid integer value");
  return *n;
}

int imageIndex(bool locked, char kind, bool hasChildren, bool expanded, bool selected) {
  if (locked) return 8;
  switch (kind) {
    case '1': return hasChildren ? 13 : 7;
    case '2': return hasChildren ? 12 : 11;
    case '4': return hasChildren ? 14 : 10;
    default:
      if (hasChildren) return expanded ? 5 : 6;
      return selected ? 9 : 4;
  }
}

}  // namespace

int TocEntryLevel(std::string_view line) { return twoColumnNumber(line, kTocLevel); }

int TocEntryNumber(std::string_view line) { return twoColumnNumber(line, kTocNumber); }

NoteNodeData ParseTocEntry(std::string_view line) {
  NoteNodeData d;
  d.NoteId = column(line, kTocNoteId);
  d.Column21Number = TocEntryNumber(line);
  d.LockFlags = column(line, kTocLockFlags);
  d.Column31Text = column(line, kTocColumn31);
  d.Column38Text = column(line, kTocColumn38);
  d.Column52Text = column(line, kTocColumn52);
  d.Column60Text = column(line, kTocColumn60);
  d.IconKind = column(line, kTocIconKind);
  // A line of exactly 79 characters has an empty title.
  d.Title = line.size() > kTocTitleOffset ? std::string(line.substr(kTocTitleOffset)) : std::string();
  return d;
}

std::string FormatTocEntry(const NoteNodeData& d, int level) {
  char numbers[8];
  // For numbers from 0 up, the % 100 keeps each to two digits, so level 105 is written "05".
  std::snprintf(numbers, sizeof numbers, "%02d%02d", level % 100, d.Column21Number % 100);
  return fit(d.NoteId, kTocNoteId) + numbers + fit(d.LockFlags, kTocLockFlags) + fit(d.Column31Text, kTocColumn31) +
         fit(d.Column38Text, kTocColumn38) + fit(d.Column52Text, kTocColumn52) + fit(d.Column60Text, kTocColumn60) +
         fit(d.IconKind, kTocIconKind) + d.Title;
}

int TocImageIndex(const NoteNodeData& d, bool hasChildren, bool expanded, bool selected) {
  // An empty icon kind counts as a blank and so falls to the default pictures.
  return imageIndex(d.locked(), d.IconKind.empty() ? ' ' : d.IconKind.front(), hasChildren, expanded, selected);
}

int TocImageIndex(const TocEntry& e, bool hasChildren, bool expanded, bool selected) {
  return imageIndex(e.locked(), e.line()[kTocIconKind.offset], hasChildren, expanded, selected);
}

}  // namespace brenquil
