#include "archive/internal/member_name_index.h"

#include <algorithm>

#include "archive/ansi_case.h"
#include "archive/dir_item.h"
#include "brenquil/settings.h"

namespace brenquil {
namespace {

// FNV-1a over the key form a name or a plain mask takes when the mask rules compare them,
// folded as FoldAnsiCase folds but without making the folded copy (a million names are
// hashed when the index is built). Kept to 32 bits: a collision only adds a candidate.
std::uint32_t keyHash(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(settings::kAnsiCodePage, c) && i + 1 < name.size()) {
      mix(c);
      mix(static_cast<unsigned char>(name[++i]));  // a trail byte is never a letter
    } else {
      mix(c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c);
    }
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

MemberNameIndex::MemberNameIndex(const TArcDirArray& dir, Identity identity) : identity_(identity) {
  keys_.reserve(static_cast<std::size_t>(dir.GetCount()) * 2);
  for (int i = 0; i < dir.GetCount(); ++i) {
    const std::string readable = dir.GetName(i);
    std::string_view name = readable;
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);  // a 0x5C may be a trail byte
    const std::uint32_t whole = keyHash(name);
    keys_.emplace_back(whole, i);
    const auto slash = name.find_last_of('/');
    if (slash == std::string_view::npos) continue;
    const std::uint32_t part = keyHash(name.substr(slash + 1));
    if (part != whole) keys_.emplace_back(part, i);
  }
  std::sort(keys_.begin(), keys_.end());
}

bool MemberNameIndex::Answers(std::string_view mask) {
  // A trailing dot asks for names without an extension: left to the pattern walk.
  return mask.find_first_of("*?") == std::string_view::npos && (mask.empty() || mask.back() != '.');
}

std::vector<int> MemberNameIndex::Candidates(std::string_view mask) const {
  const std::uint32_t h = keyHash(mask);
  const auto first = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(h, 0));
  std::vector<int> out;
  for (auto at = first; at != keys_.end() && at->first == h; ++at) out.push_back(at->second);
  return out;
}

}  // namespace brenquil
