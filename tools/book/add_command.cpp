// add ARCHIVE [options] PATH|NAME=PATH...: one commit for the whole call.
#include <iostream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/member_sources.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

bool ParseDigit(const std::optional<std::string>& text, int max, int& value);
int CollectSources(const Command& self, const ParsedArgs& p, std::vector<MemberSource>& sources);

// Options are checked and sources collected before the archive is opened, so a usage error leaves
// the file untouched. Exceptions thrown after that are caught by RunOnArchive, which reports them
// and returns kExitError.
int RunAdd(Args args) {
  const Command& self = FindCommand("add");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "--mode"}, {"-q", "--native", "--standard"}, p)) return kExitUsage;
  int mode = 1;
  if (!ParseDigit(p.value("--mode"), 9, mode)) return UsageError(self, "--mode must be 0-9");
  if (p.has("--native") && p.has("--standard")) return UsageError(self, "give --native or --standard, not both");
  std::vector<MemberSource> sources;
  if (const int code = CollectSources(self, p, sources); code != kExitOk) return code;
  return RunOnArchive(p.positional[0], [&]() -> int {
    TArchiver a;
    OpenedArchive opened;
    // Opened read-write with BookAccess::kMembers, so a book whose outline holds a password is
    // checked against --password or a prompt. Every return from here on passes its code through
    // opened.finish.
    if (const int code = OpenForCommand(a, p.positional[0], static_cast<std::uint16_t>(fmOpenReadWrite),
                                        p.value("--password"), BookAccess::kMembers, std::cerr, true, opened))
      return opened.finish(code);
    a.SetCompressionMode(static_cast<unsigned>(mode));
    // A ZIP file, ours or another program's, gets members that every ZIP reader reads.
    a.MemberFormat = ChooseMemberFormat(p.has("--native"), p.has("--standard"), a.IsZipFamily()).format;
    // A password together with standard members is refused as a usage error before anything is
    // added.
    if (a.MemberFormat == mfStandard && !a.Password.empty()) {
      std::cerr << "brenquil-book: " << MessageForTerminal(p.positional[0]) << ": " << kStandardNoCipher << '\n';
      return opened.finish(kExitUsage);
    }
    // Only a warning: the members are still added.
    if (a.MemberFormat == mfStandard && !a.IsZipFamily() && a.Count() > 0)
      std::cerr << "brenquil-book: " << MessageForTerminal(p.positional[0])
                << ": not a ZIP file: its standard members are read by this tool only\n";
    // All sources go into one commit.
    return opened.finish(AddCommitAndClose(a, sources, p.positional[0], "adding", p.has("-q")));
  });
}

}  // namespace brenquil::tool
