#pragma once

// What an export says about the book as a whole: its title, its icon, its language.
#include <string>
#include <vector>

#include "book/core/st_txt.h"
#include "book/core/toc.h"

namespace brenquil {
class TBaseArchiver;
}

namespace brenquil::exporting {

// The icon of the book's own interface scheme (its "ExeICO" picture), or "" when the book has
// no scheme or the scheme no icon. A scheme that cannot be read gives no icon.
std::string ReadBookIcon(TBaseArchiver& book, const StTxt& st);

// The book's title in UTF-8: its settings line's, else its first entry's, else `fallback`.
std::string BookTitle(const StTxt& st, const std::vector<TocNode>& toc, const std::string& fallback);

}  // namespace brenquil::exporting
