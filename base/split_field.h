#pragma once

#include <string>
#include <string_view>

namespace brenquil {

// Field `index` (from 1) of a text whose fields are separated by `separator` ("|" when empty);
// the separator matches regardless of letter case, and line breaks inside the text also end
// fields, as they do when the fields become lines. A missing field is "".
std::string SplitField(std::string_view text, std::string_view separator, int index);

}  // namespace brenquil
