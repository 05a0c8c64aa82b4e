#include "archive/contained_path.h"

#include <algorithm>

#include "archive/ansi_case.h"
#include "brenquil/settings.h"

namespace brenquil {

std::string ContainedRelativePath(std::string_view name, int codePage) {
  std::string path(name);
  ForwardSlashes(path, codePage);
  // ":" and "/" are never the trail byte of a two-byte character, so plain searches suffice.
  if (path.empty() || path.front() == '/' || path.find(':') != std::string::npos) return {};
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.compare(start, end - start, "..") == 0) return {};
    start = end + 1;
  }
  return path;
}

std::string ContainedRelativePath(std::string_view name) {
  return ContainedRelativePath(name, settings::kAnsiCodePage);
}

}  // namespace brenquil
