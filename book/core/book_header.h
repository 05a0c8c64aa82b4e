#pragma once

#include <string>
#include <string_view>

#include "book/core/text_scrambler.h"

namespace brenquil {

// The book archive's comment, unscrambled: a marker letter ("A" for a book), a version
// number and the archive password.
struct BookHeader {
  char marker = 0;
  int version = 10000;  // when positions 10-12 are not an integer
  std::string archivePassword;
};


// Throws Error: ErrorKind::Scramble when the comment does not unscramble, BookFormat when the
// header is shorter than two characters.
BookHeader ParseBookHeader(std::string_view comment, const PumpCallback& pump = {});

// The archive password of a note archive: its comment from position 15, unscrambled.
std::string NoteArchivePassword(std::string_view comment, const PumpCallback& pump = {});

// The comment of a book archive with this version (three digits) and archive password.
std::string MakeBookHeaderComment(int version, std::string_view archivePassword);
// The comment of a note archive carrying this archive password.
std::string MakeNoteArchiveComment(std::string_view archivePassword);

}  // namespace brenquil
