#pragma once

// A book as pages: one page per note, at the note's first entry in the outline, in reading
// order, each with a file name safe on any file system, its title, its path of titles and its
// neighbours. What a locked entry or note may show decides which pages exist at all.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/core/entry_visibility.h"
#include "book/core/toc.h"

namespace brenquil::exporting {

inline constexpr std::size_t kNoPage = static_cast<std::size_t>(-1);
// The label of an entry that is left out, in place of its title (a padlock).
inline constexpr char kLeftOutLabel[] = "\xF0\x9F\x94\x92";

struct PageEntry {
  std::size_t entry = 0;      // the note's first entry in the outline (display order)
  std::string noteId;         // as the outline holds it
  std::string name;           // file name without extension: [A-Za-z0-9_-], unique in any letter case
  std::string title;          // UTF-8
  std::vector<std::size_t> path;  // the entries above it, from the top level down, then its own
  std::size_t previous = kNoPage, next = kNoPage;  // pages in reading order
};

// One line of the outline as the export shows it.
struct OutlineLine {
  std::size_t entry = 0;
  int depth = 0;              // relative to the exported branch
  std::string title;          // UTF-8; kLeftOutLabel when its note is left out
  std::size_t page = kNoPage; // the page of its note; kNoPage when the note is left out
};

// An entry left out of the export, with how many entries below it went with it.
struct LeftOut {
  std::size_t entry = 0;
  std::string noteId;
  std::string title;          // UTF-8, for the terminal only
  std::size_t inside = 0;     // entries of its branch left out with it, their titles unsaid
  bool unreadable = false;    // its note could not be read (else: it is locked)
};

struct BookPages {
  std::vector<PageEntry> pages;    // reading order
  std::vector<OutlineLine> outline;  // the entries whose titles may be shown, display order
  std::vector<LeftOut> leftOut;
  // UTF-8, by entry: kLeftOutLabel for an entry left out, empty outside the branch and inside a
  // locked branch.
  std::vector<std::string> titles;
  std::vector<std::size_t> entryPage;  // by entry: the page of its note, or kNoPage

  // The page of a note (its first entry's), when it is exported.
  std::size_t pageOf(std::string_view noteId) const;
  // "A / B / C" for a page.
  std::string titlePath(std::size_t page) const;

  std::map<std::string, std::size_t, std::less<>> byNote;
};

// Which notes say they are locked (their own password), by NoteId: the note's own word.
struct NoteLocks {
  std::map<std::string, bool, std::less<>> locked;  // notes that could not be read are absent
};

// The pages of `toc` below `root` (the entry and its branch; nothing: the whole book). An entry
// gets a page when its title may be shown and its note's text too (`visibility`, with each
// note's own lock from `locks`); a note that could not be read is left out like a locked one.
BookPages MakeBookPages(const std::vector<TocNode>& toc, const EntryVisibility& visibility, const NoteLocks& locks,
                        std::optional<std::size_t> root = std::nullopt);

// A file name from a NoteId: its letters, digits, "-" and "_" ("n" when none are left), with
// "-2", "-3" … when the name, in any letter case, is already in `taken` or is one of the
// export's own names; the name returned joins `taken` (lower case).
std::string PageFileName(std::string_view noteId, std::map<std::string, int>& taken);

// The entry named by `noteOrPath`: a NoteId (blanks around it ignored), or else a title path
// "Title/Sub title" whose parts are matched, trimmed, against the UTF-8 titles from the top
// level down. Titles inside a branch that `visibility` hides are not matched.
std::optional<std::size_t> FindEntry(const std::vector<TocNode>& toc, const EntryVisibility& visibility,
                                     std::string_view noteOrPath);

// The blanks around a text removed.
std::string_view Trimmed(std::string_view text);

// The parts of a title path "Title/Sub title", each without the blanks around it; empty parts
// dropped.
std::vector<std::string_view> TitlePathParts(std::string_view path);

// The entry's title in UTF-8 (a byte the code page cannot read is shown as U+FFFD).
std::string TitleUtf8(const NoteNodeData& data);

}  // namespace brenquil::exporting
