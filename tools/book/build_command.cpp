// build SRC OUT.bbg [--no-index]: a book from its source folder, with its search index.
#include <fstream>
#include <iostream>

#include "tools/book/archive_session.h"
#include "tools/book/book_builder.h"

namespace brenquil::tool {

int RunBuild(Args args) {
  const Command& self = FindCommand("build");
  ParsedArgs p;
  if (!ParseArgs(self, args, {}, {"--no-index"}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  return RunGuarded([&] {
    BuildOptions options;
    options.searchIndex = !p.has("--no-index");
    const BuiltBook book = BuildBook(ReadBookSource(p.positional[0]), options);
    for (const std::string& w : book.warnings) std::cerr << "brenquil-book: warning: " << w << '\n';
    std::ofstream out(p.positional[1], std::ios::binary | std::ios::trunc);
    out.write(book.bytes.data(), static_cast<std::streamsize>(book.bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("Cannot write \"" + p.positional[1] + "\"");
    std::cout << p.positional[1] << ": " << book.entries << " entries, " << book.bytes.size() << " bytes\n";
    if (options.searchIndex)
      std::cout << "search index: " << book.indexSize << " bytes (" << book.indexStoredSize << " stored)\n";
    else
      std::cout << "search index: none\n";
    return kExitOk;
  });
}

}  // namespace brenquil::tool
