#pragma once

// The filter over the table of contents: titles searched in memory with the search tokenizer.
#include <cstddef>
#include <string>
#include <vector>

#include "search/core/query.h"

namespace brenquil {

// The indices of the titles in which every phrase of the query matches, in order. An empty
// query matches nothing.
std::vector<std::size_t> MatchTitles(const std::vector<std::string>& titles, const Query& query);

// The entries a filtered tree shows: the matching ones and all their ancestors. `parents[i]` is
// the index of entry i's parent, -1 at the top level, as TocNode::parent; parents come before
// their children.
std::vector<bool> WithAncestors(const std::vector<int>& parents, const std::vector<std::size_t>& matches);

}  // namespace brenquil
