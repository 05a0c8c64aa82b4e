#include "archive/member_name_index.h"

#include "archive/dir_item.h"

namespace brenquil {
namespace {

// The form a name or a plain mask takes when the mask rules compare them.
std::string keyOf(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::string key(name);
  for (char& c : key) c = LowerAnsi(c);
  return key;
}

}  // namespace

MemberNameIndex::MemberNameIndex(const TArcDirArray& dir, Identity identity) : identity_(identity) {
  positions_.reserve(static_cast<std::size_t>(dir.GetCount()) * 2);
  for (int i = 0; i < dir.GetCount(); ++i) {
    std::string_view name = dir.GetItemPtr(i)->Name;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    const auto slash = name.find_last_of("/\\");
    std::string whole = keyOf(name);
    std::vector<int>& byWhole = positions_[whole];
    byWhole.push_back(i);
    if (slash == std::string_view::npos) continue;
    std::vector<int>& byPart = positions_[keyOf(name.substr(slash + 1))];
    if (&byPart != &byWhole) byPart.push_back(i);
  }
}

bool MemberNameIndex::Answers(std::string_view mask) {
  // A trailing dot asks for names without an extension: left to the pattern walk.
  return mask.find_first_of("*?") == std::string_view::npos && (mask.empty() || mask.back() != '.');
}

const std::vector<int>& MemberNameIndex::Candidates(std::string_view mask) const {
  static const std::vector<int> kNone;
  const auto found = positions_.find(keyOf(mask));
  return found == positions_.end() ? kNone : found->second;
}

}  // namespace brenquil
