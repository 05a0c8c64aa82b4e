/*
 * Reads a book's source folder into a BookSource: the [Book] settings of book.ini, then the
 * outline in toc.txt, one "Title = file" entry per line with its depth taken from the indent.
 * ParseNoteSource separately splits one note's text into its front matter and body. A problem that
 * stops the build is thrown as a Source error located "file:line: problem" through SourceProblem,
 * while what the build can ignore is appended to a list of warnings. book.ini is read twice: once
 * by IniText for the values, and once line by line by bookKeyLines to find which line sets each
 * key, so a bad value can be reported at its line.
 */
#include "tools/book/book_source.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "archive/read_file.h"
#include "archive/stream.h"
#include "base/ini_text.h"
#include "base/text_util.h"

namespace brenquil::tool {

namespace fs = std::filesystem;

// A line of 0 or less leaves the line out: ("toc.txt", 0, "x") gives "toc.txt: x", ("book.ini", 3,
// "x") gives "book.ini:3: x".
std::string LocatedProblem(const std::string& file, int line, const std::string& problem) {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + problem;
}

Error SourceProblem(const std::string& file, int line, const std::string& problem) {
  return Error(ErrorKind::Source, LocatedProblem(file, line, problem));
}

namespace {

// `shown` is the name used in messages, not the full path; a read failure becomes a Source error
// with no line.
std::string readText(const fs::path& path, const std::string& shown) {
  std::string text;
  try {
    text = ReadFileBytes(path.string());
  } catch (const EFileError& e) {
    throw SourceProblem(shown, 0, "cannot be read: " + e.Reason());
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // a byte-order mark is not content
  return text;
}

std::string trimmed(std::string_view s) { return std::string(Trim(s)); }

// Keys are matched ignoring case but recorded under the spelling here, so intSetting's lookup by
// "ListWidth" finds a line that wrote "listwidth".
constexpr const char* kBookKeys[] = {"Title", "ListWidth", "WindowWidth", "Password", "Scheme"};

// Where each key of [Book] is set in book.ini, read as IniText reads it (the first of two
// equal keys counts); what the build does not know is a warning, since the reader ignores it too.
std::map<std::string, int> bookKeyLines(const std::string& text, std::vector<std::string>& warnings) {
  std::map<std::string, int> lines;
  std::string section;
  const std::vector<std::string> all = SplitLines(text);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    const std::string line = trimmed(all[i]);
    if (line.empty() || line.front() == ';') continue;
    // Each section other than [Book] is warned of once, at its header; its lines are then skipped
    // below.
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      if (!EqualsIgnoreAsciiCase(section, "Book"))
        warnings.push_back(LocatedProblem("book.ini", lineNo, "unknown section '" + line + "' is ignored; the settings are in [Book]"));
      continue;
    }
    // A line before any section header has no section to belong to.
    if (section.empty()) {
      warnings.push_back(LocatedProblem("book.ini", lineNo, "'" + line + "' comes before [Book]; ignored"));
      continue;
    }
    if (!EqualsIgnoreAsciiCase(section, "Book")) continue;  // its section was warned of
    const std::size_t eq = line.find('=');
    // Without '=', substr keeps the whole line; that key is never used, as the warning quotes the
    // line instead.
    const std::string key = trimmed(line.substr(0, eq));
    const auto known = std::find_if(std::begin(kBookKeys), std::end(kBookKeys),
                                    [&](const char* k) { return EqualsIgnoreAsciiCase(k, key); });
    if (eq == std::string::npos || known == std::end(kBookKeys)) {
      warnings.push_back(LocatedProblem("book.ini", lineNo, (eq == std::string::npos ? "'" + line + "' is not key=value"
                                                                                     : "unknown key '" + key + "'") +
                                                                "; ignored"));
      continue;
    }
    lines.emplace(*known, lineNo);
  }
  return lines;
}

std::optional<int> intSetting(const IniText& ini, const char* key, const std::map<std::string, int>& lines) {
  const auto v = ini.value("Book", key);
  // "ListWidth=" with nothing after it counts as unset, like a missing key.
  if (!v || v->empty()) return std::nullopt;
  const auto at = lines.find(key);
  const int line = at == lines.end() ? 0 : at->second;
  const auto n = ParseInt(*v, false);
  if (!n) throw SourceProblem("book.ini", line, std::string(key) + " must be a whole number, not '" + *v + "'");
  // The reader uses a window width only above 100 pixels and quietly keeps its own otherwise.
  if (std::string_view(key) == "WindowWidth" && *n <= 100)
    throw SourceProblem("book.ini", line, "WindowWidth must be above 100 (pixels), not " + *v + "; leave it out for the reader's own width");
  return n;
}

}  // namespace

BookSource ReadBookSource(const std::string& folder) {
  BookSource source;
  source.folder = folder;
  const fs::path root(folder);
  if (!fs::is_directory(root)) throw SourceProblem(folder, 0, "is not a folder");

  // Without book.ini the book has the reader's own title, sizes and no password.
  std::error_code ec;
  // With an error code, a failure to check for book.ini counts as no book.ini rather than
  // throwing.
  const std::string iniText = fs::exists(root / "book.ini", ec) ? readText(root / "book.ini", "book.ini") : "";
  const IniText ini(iniText);
  const std::map<std::string, int> keyLines = bookKeyLines(iniText, source.warnings);
  source.settings.title = ini.readString("Book", "Title", "");
  source.settings.password = ini.readString("Book", "Password", "");
  source.settings.scheme = ini.readString("Book", "Scheme", "");
  source.settings.listWidth = intSetting(ini, "ListWidth", keyLines);
  source.settings.windowWidth = intSetting(ini, "WindowWidth", keyLines);

  const std::vector<std::string> lines = SplitLines(readText(root / "toc.txt", "toc.txt"));
  // Starting at -1 lets the first entry only be at depth 0.
  int previousDepth = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    const std::string& line = lines[i];
    const std::string content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent < line.size() && line[indent] == '\t') throw SourceProblem("toc.txt", lineNo, "indent with spaces, not tabs");
    // Three spaces are rejected; four give depth 2.
    if (indent % 2 != 0) throw SourceProblem("toc.txt", lineNo, "indent by two spaces per level");
    const int depth = static_cast<int>(indent / 2);
    // Going down by more than one level is refused, e.g. depth 0 then 2, but going back up by any
    // number of levels is allowed.
    if (depth > previousDepth + 1) throw SourceProblem("toc.txt", lineNo, "an entry may be at most one level deeper than the one before");
    // The last '=' splits, so a title may contain '=': "a = b = c.md" gives title "a = b" and file
    // "c.md".
    const std::size_t eq = content.rfind('=');
    if (eq == std::string::npos) throw SourceProblem("toc.txt", lineNo, "expected 'Title = note.md'");
    OutlineEntry e;
    e.title = trimmed(content.substr(0, eq));
    const std::string file = trimmed(content.substr(eq + 1));
    if (e.title.empty() || file.empty()) throw SourceProblem("toc.txt", lineNo, "expected 'Title = note.md'");
    // lexically_normal folds "x/../y.md" to "y.md", so a path that still starts with ".." after
    // it, like "../y.md", is outside the folder.
    const fs::path rel = fs::path(file).lexically_normal();
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..")
      throw SourceProblem("toc.txt", lineNo, "the note '" + file + "' must lie inside the book's folder");
    if (!fs::is_regular_file(root / rel)) throw SourceProblem("toc.txt", lineNo, "missing note file '" + file + "'");
    // Stored with '/' separators whatever the platform.
    e.file = rel.generic_string();
    e.depth = depth;
    e.line = lineNo;
    source.entries.push_back(std::move(e));
    previousDepth = depth;
  }
  if (source.entries.empty()) throw SourceProblem("toc.txt", 0, "the outline has no entries");
  return source;
}

// Front matter is the block between a first line of "---" and the next "---"; a text not starting
// with "---" is all body, kept exactly as given.
NoteSource ParseNoteSource(const std::string& text, const std::string& file) {
  NoteSource note;
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || trimmed(lines[0]) != "---") {
    note.body = text;
    return note;
  }
  std::size_t i = 1;
  for (; i < lines.size() && trimmed(lines[i]) != "---"; ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    const std::string line = trimmed(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) throw SourceProblem(file, lineNo, "expected 'key: value' in the front matter");
    // Keys are lowered, so "Icon:" and "icon:" are the same key.
    const std::string key = AsciiLower(trimmed(line.substr(0, colon)));
    const std::string value = trimmed(line.substr(colon + 1));
    auto number = [&](const std::string& v) {
      const auto n = ParseInt(v, false);
      if (!n || *n < 0) throw SourceProblem(file, lineNo, key + " must be a whole number, not '" + v + "'");
      return *n;
    };
    if (key == "icon") {
      note.icon = number(value);
      // Only 0, 1, 2 and 4 pass.
      if (note.icon != 0 && note.icon != 1 && note.icon != 2 && note.icon != 4)
        throw SourceProblem(file, lineNo, "icon must be 1, 2 or 4");
    } else if (key == "password") {
      note.password = value;
    } else if (key == "background") {
      note.background = value;
    } else if (key == "popup") {
      note.popup = value;
    } else if (key == "popup-caption") {
      note.popupCaption = value;
    } else if (key == "popup-size") {
      // The first 'x' splits: "300x220" gives width 300 and height 220.
      const std::size_t x = value.find('x');
      if (x == std::string::npos) throw SourceProblem(file, lineNo, "popup-size is WIDTHxHEIGHT, e.g. 300x220");
      note.popupWidth = number(value.substr(0, x));
      note.popupHeight = number(value.substr(x + 1));
    } else if (key == "attachments") {
      std::stringstream list(value);
      // Items are split on commas, trimmed, and blanks dropped: "a.png, ,b.pdf" gives two
      // attachments.
      for (std::string item; std::getline(list, item, ',');)
        if (!trimmed(item).empty()) note.attachments.push_back(trimmed(item));
    } else {
      note.warnings.push_back(LocatedProblem(file, lineNo, "unknown front-matter key '" + key + "'; ignored"));
    }
  }
  // The loop ran out of lines without a closing "---"; the problem is placed at the opening line.
  if (i >= lines.size()) throw SourceProblem(file, 1, "the front matter has no closing '---'");
  note.bodyLine = static_cast<int>(i) + 2;
  // Each body line is given back its "\n", so the body always ends with a newline.
  for (std::size_t j = i + 1; j < lines.size(); ++j) note.body += lines[j] + "\n";
  return note;
}

}  // namespace brenquil::tool
