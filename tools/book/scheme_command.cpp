// scheme DIR OUT.fce [--name NAME]: a scheme file from a folder of pictures and sizes.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/book/archive_session.h"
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
    std::ofstream out(p.positional[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("Cannot write \"" + p.positional[1] + "\"");
    return kExitOk;
  });
}

}  // namespace brenquil::tool
