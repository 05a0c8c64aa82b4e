#pragma once

// The files every page shares, held in the program: the style sheet and the one script.
#include <string_view>

namespace brenquil::serve {

// The pages' style sheet: light and dark colours, a phone's width, print.
std::string_view SiteStyle();

// The pages' script, for what a page does without it in a plainer way: title suggestions under
// the search field, "/" to search, opening and closing every branch of the outline. It writes
// every text through textContent, never as markup.
std::string_view SiteScript();

}  // namespace brenquil::serve
