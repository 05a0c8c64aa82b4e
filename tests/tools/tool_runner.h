#pragma once

#include <string>
#include <vector>

namespace brenquil::test {

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs brenquil-book with the arguments (no shell), optionally feeding `input` on stdin.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace brenquil::test
