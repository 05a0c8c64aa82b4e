#include "search/core/title_search.h"

#include <algorithm>

#include "search/core/text_matcher.h"

namespace brenquil {

std::vector<std::size_t> MatchTitles(const std::vector<std::string>& titles, const Query& query) {
  std::vector<std::size_t> out;
  if (query.empty()) return out;
  TextMatcher matcher(query);
  std::vector<bool> found;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    found.assign(query.phrases.size(), false);
    matcher.mark(titles[i], found);
    if (std::find(found.begin(), found.end(), false) == found.end()) out.push_back(i);
  }
  return out;
}

std::vector<bool> WithAncestors(const std::vector<int>& parents, const std::vector<std::size_t>& matches) {
  std::vector<bool> shown(parents.size(), false);
  for (const std::size_t m : matches) {
    // Stop at the first entry already shown: its ancestors are too. A parent must come before
    // its child, so a damaged list cannot loop.
    std::size_t i = m;
    while (i < parents.size() && !shown[i]) {
      shown[i] = true;
      const int parent = parents[i];
      if (parent < 0 || static_cast<std::size_t>(parent) >= i) break;
      i = static_cast<std::size_t>(parent);
    }
  }
  return shown;
}

}  // namespace brenquil
