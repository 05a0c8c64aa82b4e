// scheme DIR OUT.fce [--name NAME]: a scheme file from a folder of pictures and sizes.
#include <filesystem>
#include <iostream>

#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/file_replacement.h"
#include "tools/book/scheme_builder.h"

namespace brenquil::tool {

int RunScheme(Args args) {
  const Command& self = FindCommand("scheme");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--name"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  return RunGuarded([&] {
    const std::string name =
        p.value("--name").value_or(std::filesystem::path(p.positional[1]).stem().string());
    const std::string bytes = BuildSchemeArchive(p.positional[0], name);
    // Written beside OUT and renamed over it when whole: a failure leaves OUT as it was.
    FileReplacement replacement(p.positional[1]);
    TFileStream out(replacement.takeDescriptor(), p.positional[1]);
    out.WriteBuffer(bytes.data(), bytes.size());
    out.Close();
    replacement.commit();
    return kExitOk;
  });
}

}  // namespace brenquil::tool
