// build SRC OUT.bbg: a book from its source folder.
#include <fstream>
#include <iostream>

#include "tools/book/archive_session.h"
#include "tools/book/book_builder.h"

namespace brenquil::tool {

int RunBuild(Args args) {
  const Command& self = FindCommand("build");
  ParsedArgs p;
  if (!ParseArgs(self, args, {}, {}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  return RunGuarded([&] {
    const BuiltBook book = BuildBook(ReadBookSource(p.positional[0]));
    for (const std::string& w : book.warnings) std::cerr << "brenquil-book: warning: " << w << '\n';
    std::ofstream out(p.positional[1], std::ios::binary | std::ios::trunc);
    out.write(book.bytes.data(), static_cast<std::streamsize>(book.bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("Cannot write \"" + p.positional[1] + "\"");
    std::cout << p.positional[1] << ": " << book.entries << " entries, " << book.bytes.size() << " bytes\n";
    return kExitOk;
  });
}

}  // namespace brenquil::tool
