#pragma once

#include <string>
#include <vector>

#include "tools/book/book_source.h"

namespace brenquil::tool {

inline constexpr int kBuiltBookVersion = 310;

struct BuiltBook {
  std::string bytes;  // the book archive (.bbg)
  std::size_t entries = 0;
  // "file:line: problem" for what the book shows but probably should not: Markdown link
  // syntax that stayed text.
  std::vector<std::string> warnings;
};

// Builds the book archive from its source; throws SourceError naming the file and line of
// every problem (an unresolved link, a title the code page cannot hold, a missing file).
BuiltBook BuildBook(const BookSource& source);

}  // namespace brenquil::tool
