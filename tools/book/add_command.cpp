// add ARCHIVE [options] PATH|NAME=PATH...: one commit for the whole call.
#include <iostream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/member_sources.h"

namespace brenquil::tool {

bool ParseDigit(const std::optional<std::string>& text, int max, int& value);
int CollectSources(const Command& self, const ParsedArgs& p, std::vector<MemberSource>& sources);

int RunAdd(Args args) {
  const Command& self = FindCommand("add");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "--mode"}, {"-q"}, p)) return kExitUsage;
  int mode = 1;
  if (!ParseDigit(p.value("--mode"), 9, mode)) return UsageError(self, "--mode must be 0-9");
  std::vector<MemberSource> sources;
  if (const int code = CollectSources(self, p, sources); code != kExitOk) return code;
  return RunOnArchive(p.positional[0], [&]() -> int {
    TArchiver a;
    OpenedArchive opened;
    if (const int code = OpenForCommand(a, p.positional[0], static_cast<std::uint16_t>(fmOpenReadWrite),
                                        p.value("--password"), BookAccess::kMembers, std::cerr, true, opened))
      return opened.finish(code);
    a.SetCompressionMode(static_cast<unsigned>(mode));
    return opened.finish(AddCommitAndClose(a, sources, p.positional[0], "adding", p.has("-q")));
  });
}

}  // namespace brenquil::tool
