// info FILE [--password PW]: where a book starts, its title, version and outline.
#include <fstream>
#include <iostream>
#include <iterator>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "book/core/book_offset.h"
#include "book/core/code_page.h"
#include "book/core/toc.h"
#include "tools/book/archive_session.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace {
std::string utf8(const std::string& ansi) { return AnsiToUtf8(ansi).value_or(ansi); }
// A book text on one line of the terminal.
std::string shown(const std::string& ansi) { return MessageForTerminal(utf8(ansi)); }
}  // namespace

int RunInfo(Args args) {
  const Command& self = FindCommand("info");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  return RunGuarded([&] {
    const std::string& path = p.positional[0];
    const AppendedBook appended = LocateAppendedBook(path);
    TFileStream file(path, fmOpenRead);
    file.SetPosition(appended.offset);
    TMemoryStream book;
    book.CopyFrom(file, file.Size() - appended.offset);
    book.SetPosition(0);

    TArchiver archive;
    PasswordPolicy passwords(archive);
    archive.OpenArchive(book, false);
    const BookHeader header = ParseBookHeader(archive.GetFileComment());
    if (header.marker != 'A') throw std::runtime_error(path + ": not a book (the header has no book marker)");
    archive.Password = header.archivePassword;
    std::string text;
    archive.ExtractToString("[st].txt", text);
    const StTxt st = ParseStTxt(text);
    const BookWindowSettings settings = ParseSettingsLine(st.settingsLine());

    std::cout << "book starts at: " << appended.offset << '\n'
              << "title: " << shown(settings.title.value_or("")) << '\n'
              << "version: " << header.version << '\n';
    if (!st.bookPassword().empty()) {
      const auto given = p.value("--password");
      if (!given || *given != utf8(st.bookPassword())) {
        std::cout << "the outline is protected by the book password\n";
        return given ? kExitPassword : kExitOk;
      }
    }
    const TocBuild toc = BuildToc(st.lines, FirstTocLine(header.version));
    std::cout << "entries: " << toc.nodes.size() << '\n';
    for (const TocNode& node : toc.nodes) {
      std::cout << std::string(static_cast<std::size_t>(node.depth) * 2, ' ') << shown(node.data.Title);
      if (node.data.locked()) std::cout << "  [locked]";
      std::cout << "  (" << node.data.NoteId << ")\n";
    }
    if (toc.error) throw std::runtime_error(*toc.error);
    return kExitOk;
  });
}

}  // namespace brenquil::tool
