/*
 * Returns one field of a text by turning every separator into a line break and splitting the
 * result into lines. The separator is found in a lower-cased copy, but the pieces are taken from
 * the original text.
 */
#include "base/split_field.h"

#include "base/text_util.h"

namespace brenquil {

std::string SplitField(std::string_view text, std::string_view separator, int index) {
  const std::string sep = separator.empty() ? std::string("|") : AsciiLower(separator);
  // AsciiLower keeps the length, so positions found in the lower-cased copy index the original
  // text.
  const std::string lower = AsciiLower(text);
  std::string joined;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t hit = lower.find(sep, pos);
    if (hit == std::string::npos) {
      joined.append(text.substr(pos));
      break;
    }
    joined.append(text.substr(pos, hit - pos));
    joined += '\n';
    pos = hit + sep.size();
  }
  const auto lines = SplitLines(joined);
  // For example, "a|B||c" with index 3 gives "". A trailing separator adds no empty last field,
  // because SplitLines drops a final break.
  if (index < 1 || static_cast<std::size_t>(index) > lines.size()) return {};
  return lines[static_cast<std::size_t>(index) - 1];
}

}  // namespace brenquil
