#pragma once

// The texts of a book's notes as the search needs them, read from the open book archive: what
// the index is built from, what the scan reads and what snippets are made of.
#include <string>

#include "book/core/toc.h"
#include "search/core/search_types.h"

namespace brenquil {

class TBaseArchiver;

struct BookNote {
  NoteText text;         // UTF-8; `locked` when the note has its own password
  std::string password;  // that password, unscrambled, in the book's code page; "" for none
};

enum class NoteParts {
  Settings,  // the password only: text.body and text.popup stay empty
  Texts,     // the body and the pop-up note too
};

// Reads the note of `entry` from `book`, whose archive password is set: its note archive, the
// note's settings and, for NoteParts::Texts, the plain text of its document and of its pop-up
// note. A document that does not load reads as empty, as the reader shows it empty. Throws the
// archive's and the scrambler's errors for a missing or damaged note archive.
BookNote ReadBookNote(TBaseArchiver& book, const NoteNodeData& entry, NoteParts parts = NoteParts::Texts);

// True when `typed` (UTF-8, as given on a command line or in a window) is the note's password.
bool NotePasswordMatches(const BookNote& note, const std::string& typed);

}  // namespace brenquil
