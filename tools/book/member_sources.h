#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace brenquil::tool {

struct MemberSource {
  std::string name;
  std::string file;
};

// Splits NAME=FILE arguments; false when one has no "=" or an empty side.
bool ParseMemberSources(const std::vector<std::string>& args, std::vector<MemberSource>& out);

// Adds every source inside one update, the files read at the commit. Returns the failure
// message of a member the commit gave up on (empty when all went in).
std::string AddAndCommit(TArchiver& archiver, const std::vector<MemberSource>& sources);

}  // namespace brenquil::tool
