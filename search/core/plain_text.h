#pragma once

// A note document as the search sees it: its text, and where each item's text begins, so that a
// match found in the text can be highlighted in the document.
#include <cstddef>
#include <string>
#include <vector>

#include "richview/core/document.h"

namespace brenquil {

struct PlainText {
  std::string text;                    // UTF-8
  std::vector<std::size_t> itemStart;  // per item: the offset of its text (or of where it stands)
};

// Text runs in order; a line break where a paragraph starts and at breaks; the captions of
// buttons and check boxes, set apart by spaces; a space for a picture, so that it separates
// the words around it.
PlainText DocumentPlainText(const Document& doc);

}  // namespace brenquil
