#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brenquil::test {

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs brenquil-book with the arguments (no shell), optionally feeding `input` on stdin. With
// `fileSizeLimit` the tool cannot make a file grow beyond that many bytes: its writes there
// fail as on a full disk. With `workingDirectory` the tool runs there.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = {},
                   std::int64_t fileSizeLimit = 0, const std::string& workingDirectory = {});

}  // namespace brenquil::test
