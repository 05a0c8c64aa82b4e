#pragma once

// The source of a book (docs/book-source.md): a folder with "book.ini", an outline "toc.txt"
// and one Markdown note per entry.
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace brenquil::tool {

// "file:line: problem", or "file: problem" when there is no line (0).
std::string LocatedProblem(const std::string& file, int line, const std::string& problem);

// A problem in the source, always naming the file and, where there is one, the line: an Error
// of ErrorKind::Source whose message is LocatedProblem(file, line, problem).
Error SourceProblem(const std::string& file, int line, const std::string& problem);

struct BookSettings {
  std::string title;     // UTF-8
  std::string password;  // the book password; empty for none
  std::string scheme;    // a folder of scheme pictures or a .fce file, relative to the source
  std::optional<int> listWidth;
  std::optional<int> windowWidth;
};

struct OutlineEntry {
  std::string title;  // UTF-8
  int depth = 0;
  std::string file;   // relative to the source folder, "/" separators, normalised
  int line = 0;       // in toc.txt
};

struct BookSource {
  std::string folder;
  BookSettings settings;
  std::vector<OutlineEntry> entries;
  std::vector<std::string> warnings;  // "file:line: problem" for what the build ignores
};

// What a note file says about itself in its front matter.
struct NoteSource {
  int icon = 0;  // 0, 1, 2 or 4
  std::string password;
  std::string background;   // relative to the note's folder
  std::string popup;        // a Markdown file relative to the note's folder
  std::string popupCaption;
  int popupWidth = 300;
  int popupHeight = 220;
  std::vector<std::string> attachments;  // relative to the note's folder
  std::string body;         // the Markdown after the front matter
  int bodyLine = 1;         // line of the note file where the body starts
  std::vector<std::string> warnings;  // "file:line: problem": unknown keys, which are ignored
};

// Reads book.ini (optional) and toc.txt; throws Error (ErrorKind::Source).
BookSource ReadBookSource(const std::string& folder);
// Splits a note file into its front matter and body; `file` names it in errors.
NoteSource ParseNoteSource(const std::string& text, const std::string& file);

}  // namespace brenquil::tool
