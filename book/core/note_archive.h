#pragma once

// A note's archive, the member NoteId + ".SKK" of the open book, read into memory and opened
// with the password its comment carries: how everything without a window (the search, export,
// the server) reads a note.
#include <string>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace brenquil {

class NoteArchive {
 public:
  // Reads and opens the note archive of `noteId` from `book`, whose archive password is set.
  // Throws the archive's errors for a missing or damaged note archive. A member that still asks
  // for a password is damaged, and reads as empty rather than stopping the caller's work.
  NoteArchive(TBaseArchiver& book, const std::string& noteId);
  NoteArchive(const NoteArchive&) = delete;
  NoteArchive& operator=(const NoteArchive&) = delete;

  TArchiver& archive() { return note_; }

 private:
  TMemoryStream bytes_;  // declared first: the archive reads it until it is destroyed
  TArchiver note_;
};

}  // namespace brenquil
