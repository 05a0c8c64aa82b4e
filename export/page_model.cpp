/*
 * Turns an outline into the export's pages in one pass in display order. MakeBookPages walks the
 * chosen branch and gives each note a page at its first shown entry whose text may be shown.
 * Everything else goes into leftOut and shows as a padlock line. PageFileName keeps file names
 * distinct in any letter case through the shared `taken` map. FindEntry resolves a NoteId or title
 * path to an entry index. Trimmed, TitlePathParts and TitleUtf8 are text helpers that the password
 * file also matches with.
 */
#include "export/page_model.h"

#include <algorithm>
#include <set>

#include "base/code_page.h"

namespace brenquil::exporting {
namespace {

// Names the export writes beside the pages.
constexpr const char* kReservedNames[] = {"index", "cover", "nav", "toc", "book", "site", "style", "content"};

// ASCII only: every other byte passes through unchanged, which is enough here since PageFileName
// keeps only ASCII characters.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// Only space, tab, CR and LF count as blanks; other spaces stay.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits on every '/', trims each part and drops empty ones; the loop runs once past the last
// slash so the final part is read. Example: " A / /B " gives "A" and "B", and "/" gives nothing.
std::vector<std::string_view> TitlePathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = Trimmed(path.substr(from, slash - from));
    if (!part.empty()) parts.push_back(part);
    from = slash + 1;
  }
  return parts;
}

std::string TitleUtf8(const NoteNodeData& data) {
  // When the code page conversion fails, the title is copied byte by byte: ASCII is kept and each
  // byte from 0x80 up becomes its own U+FFFD, so a two-byte character shows as two.
  if (std::optional<std::string> utf8 = AnsiToUtf8(data.Title)) return *utf8;
  std::string out;
  for (unsigned char c : data.Title) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
  return out;
}

std::string PageFileName(std::string_view noteId, std::map<std::string, int>& taken) {
  std::string base;
  for (char c : noteId)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') base += c;
  if (base.empty()) base = "n";
  // Truncation comes before any suffix, so a returned name may be 64 characters plus "-N".
  if (base.size() > 64) base.resize(64);
  std::string name = base;
  // Tries base, then base-2, base-3 and so on, each keyed in lower case. So "Index" is refused as
  // reserved and becomes "Index-2", and "ABC" after "abc" becomes "ABC-2"; the returned name keeps
  // its own case.
  for (int n = 2;; ++n) {
    const std::string key = lower(name);
    const bool reserved = std::any_of(std::begin(kReservedNames), std::end(kReservedNames),
                                      [&](const char* r) { return key == r; });
    if (!reserved && taken.emplace(key, 1).second) return name;
    name = base + "-" + std::to_string(n);
  }
}

std::size_t BookPages::pageOf(std::string_view noteId) const {
  const auto it = byNote.find(noteId);
  return it == byNote.end() ? kNoPage : it->second;
}

// `page` must be a valid index; an ancestor on the path that was left out shows here as the
// padlock label, since titles holds that by then.
std::string BookPages::titlePath(std::size_t page) const {
  std::string out;
  for (std::size_t entry : pages[page].path) out += (out.empty() ? "" : " / ") + titles[entry];
  return out;
}

BookPages MakeBookPages(const std::vector<TocNode>& toc, const EntryVisibility& visibility, const NoteLocks& locks,
                        std::optional<std::size_t> root) {
  BookPages out;
  // Sized for the whole outline so callers index by entry; entries outside the branch keep an
  // empty title and kNoPage.
  out.titles.resize(toc.size());
  out.entryPage.assign(toc.size(), kNoPage);
  std::size_t first = 0, end = toc.size();
  // The branch is the root plus the following entries deeper than it, up to the first that is not.
  if (root) {
    first = *root;
    end = first + 1;
    while (end < toc.size() && toc[end].depth > toc[first].depth) ++end;
  }
  // Depths are made relative to the branch's first entry; an empty outline exported whole never
  // reads toc[0].
  const int baseDepth = first < toc.size() ? toc[first].depth : 0;
  std::map<std::string, int> taken;
  // NoteIds already in leftOut, so a note listed at several entries is reported once.
  std::set<std::string, std::less<>> leftNotes;
  for (std::size_t i = first; i < end; ++i) {
    const NoteNodeData& data = toc[i].data;
    out.titles[i] = TitleUtf8(data);
    if (!visibility.titleShown(i)) {
      // Inside a locked branch: counted with the locked entry above it, its title unsaid.
      for (auto it = out.leftOut.rbegin(); it != out.leftOut.rend(); ++it) {
        // Scans leftOut from the most recent back and credits the first entry that is an ancestor,
        // the deepest one; a hidden entry with no such ancestor is counted nowhere.
        int at = toc[i].parent;
        while (at >= 0 && static_cast<std::size_t>(at) != it->entry) at = toc[static_cast<std::size_t>(at)].parent;
        if (at >= 0) {
          ++it->inside;
          break;
        }
      }
      out.titles[i].clear();
      continue;
    }
    OutlineLine line{i, toc[i].depth - baseDepth, out.titles[i], kNoPage};
    // A note already given a page at an earlier entry links there; it never gets a second page.
    if (const std::size_t known = out.pageOf(data.NoteId); known != kNoPage) {
      line.page = known;
    } else if (!leftNotes.count(data.NoteId)) {
      const auto lock = locks.locked.find(data.NoteId);
      // A note absent from `locks` could not be read, so it gets no page whatever visibility says.
      if (lock != locks.locked.end() && visibility.textShown(data.NoteId, lock->second)) {
        PageEntry page;
        page.entry = i;
        page.noteId = data.NoteId;
        page.name = PageFileName(Trimmed(data.NoteId), taken);
        page.title = out.titles[i];
        // Climbs parents and stops below `first`, leaving out the root's own ancestors; inserting
        // at the front gives top-down order.
        for (int at = static_cast<int>(i); at >= 0 && static_cast<std::size_t>(at) >= first;
             at = toc[static_cast<std::size_t>(at)].parent)
          page.path.insert(page.path.begin(), static_cast<std::size_t>(at));
        line.page = out.pages.size();
        out.byNote.emplace(data.NoteId, out.pages.size());
        out.pages.push_back(std::move(page));
      } else {
        leftNotes.insert(data.NoteId);
        // Pushed with the real title before the line below replaces it with the padlock;
        // unreadable is set when `locks` had no entry for the note.
        out.leftOut.push_back({i, data.NoteId, out.titles[i], 0, lock == locks.locked.end()});
      }
    }
    // What is left out keeps its title too: the pages show only that something is there.
    if (line.page == kNoPage) line.title = out.titles[i] = kLeftOutLabel;
    out.entryPage[i] = line.page;
    out.outline.push_back(std::move(line));
  }
  // Neighbours follow page order; the first page keeps previous and the last keeps next at
  // kNoPage.
  for (std::size_t p = 0; p < out.pages.size(); ++p) {
    if (p > 0) out.pages[p].previous = p - 1;
    if (p + 1 < out.pages.size()) out.pages[p].next = p + 1;
  }
  return out;
}

std::optional<std::size_t> FindEntry(const std::vector<TocNode>& toc, const EntryVisibility& visibility,
                                     std::string_view noteOrPath) {
  const std::string_view wanted = Trimmed(noteOrPath);
  if (wanted.empty()) return std::nullopt;
  // A NoteId match wins over a title path: the first shown entry whose trimmed NoteId equals the
  // text.
  for (std::size_t i = 0; i < toc.size(); ++i)
    if (Trimmed(toc[i].data.NoteId) == wanted && visibility.titleShown(i)) return i;
  // A title path, from the top level down.
  int parent = -1;
  std::optional<std::size_t> found;
  // A path with no parts, such as "/" alone, leaves found empty.
  for (const std::string_view part : TitlePathParts(wanted)) {
    found.reset();
    // Each part takes the first shown child with that title, without backtracking: with two
    // top-level "A" entries, "A/B" fails when only the second holds "B".
    for (std::size_t i = 0; i < toc.size(); ++i)
      if (toc[i].parent == parent && visibility.titleShown(i) && Trimmed(TitleUtf8(toc[i].data)) == part) {
        found = i;
        break;
      }
    if (!found) return std::nullopt;
    parent = static_cast<int>(*found);
  }
  return found;
}

}  // namespace brenquil::exporting
