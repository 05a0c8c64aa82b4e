// bind PROGRAM BOOK.bbg OUT: a copy of the reader that carries the book.
#include <iostream>

#include "archive/read_file.h"
#include "archive/stream.h"
#include "base/error.h"
#include "book/core/book_binding.h"
#include "tools/book/archive_session.h"
#include "tools/book/file_replacement.h"

namespace brenquil::tool {

namespace {
std::vector<std::uint8_t> readAll(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}
}  // namespace

int RunBind(Args args) {
  const Command& self = FindCommand("bind");
  ParsedArgs p;
  if (!ParseArgs(self, args, {}, {}, p)) return kExitUsage;
  if (p.positional.size() != 3) return UsageError(self);
  return RunGuarded([&] {
    const auto program = readAll(p.positional[0]);
    std::string why;
    if (!ProgramCanCarryBook(program, &why)) throw Error(ErrorKind::File, p.positional[0] + ": " + why);
    const auto bound = BindBookToProgram(program, readAll(p.positional[1]));
    const std::string& outPath = p.positional[2];
    // Written beside OUT and renamed over it when whole: a failure leaves OUT as it was.
    FileReplacement replacement(outPath);
    TFileStream out(replacement.takeDescriptor(), outPath);
    out.WriteBuffer(bound.data(), bound.size());
    out.Close();
    replacement.commit(0755);
    std::cout << outPath << ": book at offset " << program.size() << '\n';
    return kExitOk;
  });
}

}  // namespace brenquil::tool
