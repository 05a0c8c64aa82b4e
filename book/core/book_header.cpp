/*
 * Reads and builds the scrambled comments of book and note archives. A book comment is scrambled
 * as a whole, and from position 15 it holds the archive password, scrambled again on its own.
 * MakeBookHeaderComment writes the layout that ParseBookHeader reads: 9 lead characters, 3 version
 * digits and 2 gap characters. A note comment keeps the same 14-character prefix length, so
 * NoteArchivePassword reads both.
 */
#include "book/core/book_header.h"

#include <cstdio>

#include "base/error.h"
#include "base/text_util.h"

namespace brenquil {
namespace {

constexpr std::size_t kPasswordPos = 14;  // position 15, counted from 1

// Positions 1 and 3-9 and 13-14 are not read; we fill them with fixed text.
constexpr char kHeaderLead[] = "BA-BRQ-00";
constexpr char kHeaderGap[] = "--";

}  // namespace

BookHeader ParseBookHeader(std::string_view comment, const PumpCallback& pump) {
  const std::string header = UnscrambleText(comment, 30, pump);
  if (header.size() < 2) throw Error(ErrorKind::BookFormat, "The book header is too short");
  BookHeader result;
  result.marker = header[1];
  // Positions 10-12: a header of 10 characters yields a one-character slice, and one of 9 or fewer
  // yields an empty one; any slice that is not an integer gives 10000.
  result.version = ParseInt(std::string_view(header).substr(std::min<std::size_t>(9, header.size()), 3)).value_or(10000);
  if (header.size() > kPasswordPos) result.archivePassword = UnscrambleText(header.substr(kPasswordPos), 24, pump);
  return result;
}

std::string NoteArchivePassword(std::string_view comment, const PumpCallback& pump) {
  // A comment of 14 characters or fewer carries no password, and nothing is unscrambled.
  if (comment.size() <= kPasswordPos) return {};
  return UnscrambleText(comment.substr(kPasswordPos), 24, pump);
}

std::string MakeBookHeaderComment(int version, std::string_view archivePassword) {
  char digits[8];
  // Only the last three digits are kept: 1042 becomes "042", and 7 becomes "007".
  std::snprintf(digits, sizeof digits, "%03d", version % 1000);
  const std::string header = std::string(kHeaderLead) + digits + kHeaderGap + ScrambleText(archivePassword, 24);
  return ScrambleText(header, 30);
}

std::string MakeNoteArchiveComment(std::string_view archivePassword) {
  // Positions 1-14 are not read: a fixed label keeps the comment recognisable.
  return std::string("BRQ-NOTE-ARCH-") + ScrambleText(archivePassword, 24);
}

}  // namespace brenquil
