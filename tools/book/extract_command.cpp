// extract ARCHIVE MEMBER [-o FILE] [--password PW]
#include <unistd.h>

#include <iostream>
#include <memory>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"

namespace brenquil::tool {

int RunExtract(Args args) {
  const Command& self = FindCommand("extract");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "-o"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  const auto output = p.value("-o");
  bool created = false;
  const int code = RunGuarded([&] {
    TArchiver a;
    PasswordPolicy passwords(a);
    a.FileName = p.positional[0];
    a.Password = p.value("--password").value_or("");
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    std::unique_ptr<TStream> out;
    if (output) {
      out = std::make_unique<TFileStream>(*output, fmCreate);
      created = true;
    } else {
      out = std::make_unique<TFileStream>(::dup(STDOUT_FILENO), "standard output");
    }
    a.ExtractToStream(p.positional[1], *out);
    if (passwords.refused()) {
      std::cerr << "brenquil-book: wrong or missing password for \"" << p.positional[1] << "\"\n";
      return kExitPassword;
    }
    return kExitOk;
  });
  if (code != kExitOk && created) ::unlink(output->c_str());
  return code;
}

}  // namespace brenquil::tool
