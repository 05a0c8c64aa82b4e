#pragma once

// Snippets: a short piece of a hit's text around its matches, made on demand for the hits on
// screen only.
#include <cstddef>
#include <string>
#include <string_view>

#include "search/core/search_types.h"
#include "search/core/text_matcher.h"

namespace brenquil {

// What the caller puts around each match and where the text was cut.
struct SnippetMarks {
  std::string start = "[";
  std::string end = "]";
  std::string ellipsis = "\xE2\x80\xA6";  // …
};

inline constexpr std::size_t kSnippetChars = 80;

// At most maxChars characters of the text, on one line (line breaks and tabs become spaces),
// placed to hold as many different phrases as it can, starting a little before the first of
// them (not before its line, unless the text ends within the window); every match wholly
// inside it is put between the marks. Without matches: the start of the text.
std::string MakeSnippet(TextMatcher& matcher, std::string_view text, const SnippetMarks& marks,
                        std::size_t maxChars = kSnippetChars);

// The snippet of a hit: from its body when the query matches there, else from its pop-up text,
// else from its title.
std::string NoteSnippet(TextMatcher& matcher, const NoteText& note, const SnippetMarks& marks,
                        std::size_t maxChars = kSnippetChars);

}  // namespace brenquil
