// info FILE [--password PW]...: where a book starts, its title, version, search index and
// outline; inside a locked entry's branch, only once its password is given.
#include <iostream>

#include "base/code_page.h"
#include "book/core/toc.h"
#include "search/core/hit_policy.h"
#include "search/core/index_format.h"
#include "tools/book/archive_session.h"
#include "tools/book/book_file.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace {
// A book text on one line of the terminal.
std::string shown(const std::string& ansi) { return MessageForTerminal(AnsiToUtf8(ansi).value_or(ansi)); }
}  // namespace

// Reads one FILE and any number of --password values, then prints the book's start offset, title,
// version and search index size before any password is checked, so these four lines show even for
// a locked book.
int RunInfo(Args args) {
  const Command& self = FindCommand("info");
  ParsedArgs p;
  // A parse failure has already been reported, so its exit code is returned as it is; a wrong
  // count of positional arguments goes to UsageError, which prints the usage line.
  if (!ParseArgs(self, args, {"--password"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  return RunOnArchive(p.positional[0], [&]() -> int {
    BookFile book;
    OpenBookFile(p.positional[0], book);
    // The title comes from the book's settings line; with no title there, an empty one is printed.
    const BookWindowSettings settings = ParseSettingsLine(book.st.settingsLine());

    std::cout << "book starts at: " << book.offset << '\n'
              << "title: " << shown(settings.title.value_or("")) << '\n'
              << "version: " << book.header.version << '\n';
    TArcArchiveItem index;
    if (book.archive.FindFirst(kSearchIndexMember, index))
      std::cout << "search index: " << index.UncompressedSize << " bytes\n";
    else
      std::cout << "search index: none\n";
    // Every --password given, in order, so one call can hold the book password and the passwords
    // of several locked entries.
    const std::vector<std::string> passwords = p.all("--password");
    if (!BookPasswordGiven(book, passwords)) {
      std::cout << "the outline is protected by the book password\n";
      // With no password given, the protected outline is not an error (exit 0); a password that
      // was given but is not the book's ends with the password exit code.
      return passwords.empty() ? kExitOk : kExitPassword;
    }
    const TocBuild toc = BuildToc(book.st.lines, FirstTocLine(book.header.version));
    const EntryVisibility visibility = OutlineVisibility(book.archive, toc.nodes, passwords);
    std::cout << "entries: " << toc.nodes.size() << '\n';
    // Entries whose titles stay hidden are counted rather than printed, and the count is reported
    // once after the outline.
    std::size_t hidden = 0;
    for (std::size_t i = 0; i < toc.nodes.size(); ++i) {
      const TocNode& node = toc.nodes[i];
      if (!visibility.titleShown(i)) {
        ++hidden;
        continue;
      }
      // Each level of depth indents the title by two spaces: an entry at depth 3 starts after six.
      std::cout << std::string(static_cast<std::size_t>(node.depth) * 2, ' ') << shown(node.data.Title);
      if (node.data.locked()) std::cout << "  [locked]";
      std::cout << "  (" << node.data.NoteId << ")\n";
    }
    if (hidden)
      std::cout << hidden << (hidden == 1 ? " entry lies" : " entries lie")
                << " inside locked entries; give their passwords with --password\n";
    // An outline that could only partly be built is still printed up to where it failed; its error
    // is thrown only afterwards, once the visible entries and the hidden count are out.
    if (toc.error) throw *toc.error;
    return kExitOk;
  });
}

}  // namespace brenquil::tool
