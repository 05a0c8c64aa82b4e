#include "tools/book/member_sources.h"

#include <iostream>

#include "tools/book/archive_session.h"
#include "tools/book/command.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

std::string ParseMemberSources(const std::vector<std::string>& args, std::vector<MemberSource>& out) {
  constexpr char kShape[] = "give the archive and at least one NAME=FILE";
  for (const std::string& a : args) {
    const auto eq = a.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == a.size()) return kShape;
    const std::string typed = a.substr(0, eq);
    const auto name = NameFromTerminal(typed);
    if (!name) return "the name '" + typed + "' cannot be written in the archive's code page";
    out.push_back({*name, a.substr(eq + 1)});
  }
  return out.empty() ? kShape : "";
}

namespace {

// Adds the sources in one update that the close commits; a commit or close that fails raises.
// Returns the message of a member the commit gave up on.
std::string addCommitAndClose(TArchiver& archiver, const std::vector<MemberSource>& sources) {
  FailurePolicy failures(archiver);
  std::vector<std::unique_ptr<TStream>> files;  // read by the commit
  archiver.BeginUpdate();
  try {
    for (const MemberSource& s : sources) {
      files.push_back(std::make_unique<TReadOnlyFileStream>(s.file));
      archiver.AddFromStream(s.name, *files.back(), 0, 0, 32);
    }
  } catch (...) {
    archiver.CancelUpdate();
    throw;
  }
  archiver.Close();
  return failures.message();
}

}  // namespace

int AddCommitAndClose(TArchiver& archiver, const std::vector<MemberSource>& sources) {
  const std::string failure = addCommitAndClose(archiver, sources);
  if (!failure.empty()) {
    std::cerr << "brenquil-book: " << failure << '\n';
    return kExitError;
  }
  return kExitOk;
}

}  // namespace brenquil::tool
