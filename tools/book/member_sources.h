#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace brenquil::tool {

struct MemberSource {
  std::string name;  // ANSI, as stored
  std::string file;
};

// Splits NAME=FILE arguments, the names typed in UTF-8 and converted to the ANSI code page.
// Returns the problem (empty when there is none): no "=", an empty side, or a name that the
// code page cannot hold.
std::string ParseMemberSources(const std::vector<std::string>& args, std::vector<MemberSource>& out);

// Adds every source inside one update, the files read at the commit, and closes the archive
// with that commit. Returns the exit code: an error, with its message on stderr, when the
// commit gave up on a member; throws when the commit or the closing of the file failed (the
// archive is then as it was before), so that an archive that was not written is never a
// success.
int AddCommitAndClose(TArchiver& archiver, const std::vector<MemberSource>& sources);

}  // namespace brenquil::tool
