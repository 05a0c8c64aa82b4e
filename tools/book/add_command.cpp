// add ARCHIVE [--password PW] [--mode 0-9] NAME=FILE...: one commit for the whole call.
#include <charconv>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/member_sources.h"

namespace brenquil::tool {

bool ParseDigit(const std::optional<std::string>& text, int max, int& value);

int RunAdd(Args args) {
  const Command& self = FindCommand("add");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "--mode"}, {}, p)) return kExitUsage;
  std::vector<MemberSource> sources;
  if (p.positional.size() < 2) return UsageError(self, "give the archive and at least one NAME=FILE");
  const std::string problem =
      ParseMemberSources(std::vector<std::string>(p.positional.begin() + 1, p.positional.end()), sources);
  if (!problem.empty()) return UsageError(self, problem);
  int mode = 1;
  if (!ParseDigit(p.value("--mode"), 9, mode)) return UsageError(self, "--mode must be 0-9");
  return RunGuarded([&] {
    TArchiver a;
    a.FileName = p.positional[0];
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    a.Password = ArchivePassword(a, p.value("--password").value_or(""));
    a.SetCompressionMode(static_cast<unsigned>(mode));
    return AddCommitAndClose(a, sources);
  });
}

}  // namespace brenquil::tool
