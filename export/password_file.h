#pragma once

// The passwords an export is given: one line each, a NoteId or a title path ("Title/Sub title"),
// a tab, the password (UTF-8). Blank lines are skipped; a line without a tab is a problem.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "book/core/toc.h"

namespace brenquil::exporting {

struct PasswordLine {
  std::string key;       // as written, blanks around it removed
  std::string password;  // as written after the first tab
  int line = 0;          // 1-based
};

struct PasswordFile {
  std::vector<PasswordLine> lines;
  std::vector<std::string> problems;  // "line N: …"
};

PasswordFile ParsePasswordFile(std::string_view text);

// Which lines of `file` name entry `entry` of `toc`: by its NoteId, or by the titles from the top
// level down to it (each part compared without the blanks around it).
bool NamesEntry(const PasswordLine& line, const std::vector<TocNode>& toc, std::size_t entry);

// The passwords given for a note: the lines that name any entry listing it.
std::vector<std::string> PasswordsForNote(const PasswordFile& file, const std::vector<TocNode>& toc,
                                          std::string_view noteId);

// The keys of `file` that name no entry of `toc`, for a warning.
std::vector<const PasswordLine*> UnknownKeys(const PasswordFile& file, const std::vector<TocNode>& toc);

}  // namespace brenquil::exporting
