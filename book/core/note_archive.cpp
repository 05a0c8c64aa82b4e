/*
 * Pulls a note's archive member out of the book into memory, then opens it. A member that asks for
 * a password is skipped, and the password is then taken from the archive's comment.
 */
#include "book/core/note_archive.h"

#include "book/core/book_header.h"
#include "book/core/note_settings.h"

namespace brenquil {

NoteArchive::NoteArchive(TBaseArchiver& book, const std::string& noteId) {
  book.ExtractToStream(noteId + kNoteArchiveSuffix, bytes_);
  bytes_.SetPosition(0);
  note_.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
  note_.OpenArchive(bytes_, false);
  note_.Password = NoteArchivePassword(note_.GetFileComment());
}

}  // namespace brenquil
