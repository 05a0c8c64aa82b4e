#include "archive/member_name_index.h"

#include <algorithm>

#include "archive/ansi_case.h"
#include "archive/dir_item.h"

namespace brenquil {
namespace {

// FNV-1a over the key form a name or a plain mask takes when the mask rules compare them.
std::uint64_t keyHash(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : FoldAnsiCase(name)) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

MemberNameIndex::MemberNameIndex(const TArcDirArray& dir, Identity identity) : identity_(identity) {
  keys_.reserve(static_cast<std::size_t>(dir.GetCount()) * 2);
  for (int i = 0; i < dir.GetCount(); ++i) {
    std::string_view name = dir.GetItemPtr(i)->Name;
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);  // a 0x5C may be a trail byte
    const std::uint64_t whole = keyHash(name);
    keys_.emplace_back(whole, i);
    const auto slash = name.find_last_of('/');
    if (slash == std::string_view::npos) continue;
    const std::uint64_t part = keyHash(name.substr(slash + 1));
    if (part != whole) keys_.emplace_back(part, i);
  }
  std::sort(keys_.begin(), keys_.end());
}

bool MemberNameIndex::Answers(std::string_view mask) {
  // A trailing dot asks for names without an extension: left to the pattern walk.
  return mask.find_first_of("*?") == std::string_view::npos && (mask.empty() || mask.back() != '.');
}

std::vector<int> MemberNameIndex::Candidates(std::string_view mask) const {
  const std::uint64_t h = keyHash(mask);
  const auto first = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(h, 0));
  std::vector<int> out;
  for (auto at = first; at != keys_.end() && at->first == h; ++at) out.push_back(at->second);
  return out;
}

}  // namespace brenquil
