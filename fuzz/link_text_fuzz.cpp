// Reads the input as the tag text of a link, the way a click on it does: the action, the jump
// fields, their location, and fields split from it with a separator taken from the input.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "book/core/link_text.h"
#include "base/split_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const brenquil::ParsedLink link = brenquil::ParseLinkText(text);
  const brenquil::JumpTriple jump = brenquil::ParseJumpFields(text);
  (void)brenquil::ClassifyJumpKind(jump.kind);
  (void)brenquil::ClassifyJumpKind(link.jump.kind);
  for (const std::string_view location : {std::string_view(jump.location), std::string_view(link.jump.location), text}) {
    try {
      (void)brenquil::ParseNoteLocation(location);
    } catch (const std::exception&) {
    }
  }
  (void)brenquil::TagReadsAsYes(text);
  (void)brenquil::ExpandLineBreaks(text);
  // The separator is the text's first few bytes, so empty, one-byte and longer ones are reached.
  const std::size_t cut = size == 0 ? 0 : data[0] % 4;
  const std::string_view separator = text.substr(0, cut < size ? cut : size);
  const std::string_view rest = text.substr(separator.size());
  for (const int index : {-1, 0, 1, 2, 5, 9, 1000000}) (void)brenquil::SplitField(rest, separator, index);
  return 0;
}
