/*
 * Reads the tab-separated password file into keyed lines and numbered problems, then matches the
 * keys against outline entries. NamesEntry is the single matching rule. PasswordsForNote uses it
 * to gather a note's passwords, and UnknownKeys uses it to find lines that match nothing.
 */
#include "export/password_file.h"

#include "export/page_model.h"

namespace brenquil::exporting {
PasswordFile ParsePasswordFile(std::string_view text) {
  PasswordFile out;
  // A leading UTF-8 byte order mark is dropped so it does not become part of the first key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Every line is counted, blank ones too, so the numbers match the file; text ending in a
    // newline adds no extra empty line.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (Trimmed(line).empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      out.problems.push_back("line " + std::to_string(number) + ": no tab between the entry and its password");
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, tab));
    if (key.empty()) {
      out.problems.push_back("line " + std::to_string(number) + ": no NoteId or title path before the tab");
      continue;
    }
    // The password is everything after the first tab, untrimmed, so it may hold more tabs or
    // blanks, or be empty.
    out.lines.push_back({std::string(key), std::string(line.substr(tab + 1)), number});
  }
  return out;
}

bool NamesEntry(const PasswordLine& line, const std::vector<TocNode>& toc, std::size_t entry) {
  if (entry >= toc.size()) return false;
  if (Trimmed(toc[entry].data.NoteId) == line.key) return true;
  const std::vector<std::string_view> parts = TitlePathParts(line.key);
  if (parts.empty()) return false;
  int at = static_cast<int>(entry);
  // Matches from the last part back: the last against the entry, each earlier part against the
  // next parent up.
  for (std::size_t i = parts.size(); i-- > 0;) {
    if (at < 0) return false;
    if (Trimmed(TitleUtf8(toc[static_cast<std::size_t>(at)].data)) != parts[i]) return false;
    at = toc[static_cast<std::size_t>(at)].parent;
  }
  // The path must end at the top level, so "B" alone does not name a B under A. Example: with key
  // "A/B", entry B under top-level A matches B, then A, then reaches -1.
  return at < 0;
}

std::vector<std::string> PasswordsForNote(const PasswordFile& file, const std::vector<TocNode>& toc,
                                          std::string_view noteId) {
  std::vector<std::string> out;
  // A line keyed by the NoteId names every entry listing that note, so its password is added once
  // per such entry; noteId is compared untrimmed here.
  for (std::size_t i = 0; i < toc.size(); ++i) {
    if (toc[i].data.NoteId != noteId) continue;
    for (const PasswordLine& line : file.lines)
      if (NamesEntry(line, toc, i)) out.push_back(line.password);
  }
  return out;
}

// The pointers point into file.lines and are valid only while `file` lives unchanged.
std::vector<const PasswordLine*> UnknownKeys(const PasswordFile& file, const std::vector<TocNode>& toc) {
  std::vector<const PasswordLine*> out;
  for (const PasswordLine& line : file.lines) {
    bool named = false;
    for (std::size_t i = 0; i < toc.size() && !named; ++i) named = NamesEntry(line, toc, i);
    if (!named) out.push_back(&line);
  }
  return out;
}

}  // namespace brenquil::exporting
