/*
 * Scans names byte by byte. A lead byte of the code page makes the scan skip the byte after it, so
 * trail bytes are never folded or rewritten.
 */
#include "archive/ansi_case.h"

#include "brenquil/settings.h"

namespace brenquil {

bool IsLeadByte(int codePage, unsigned char byte) {
  switch (codePage) {
    // Code page 932 has two lead ranges; 936, 949 and 950 share the range 81 to FE.
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
  }
}

std::string FoldAnsiCase(std::string_view text, int codePage) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // In 936, B0 41 stays as it is, while a lone 41 becomes 61. A lead byte in the last position
    // just ends the loop.
    if (IsLeadByte(codePage, c)) ++i;  // the trail byte stays as it is
    else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string FoldAnsiCase(std::string_view text) { return FoldAnsiCase(text, settings::kAnsiCodePage); }

void ForwardSlashes(std::string& name, int codePage) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    // In 936, the bytes 9C 5C are kept, while a lone 5C becomes "/".
    if (IsLeadByte(codePage, static_cast<unsigned char>(name[i]))) ++i;
    else if (name[i] == '\\') name[i] = '/';
  }
}

void ForwardSlashes(std::string& name) { ForwardSlashes(name, settings::kAnsiCodePage); }

bool SameTextAnsi(std::string_view a, std::string_view b) {
  // Folding keeps the length, so unequal sizes are answered without folding.
  return a.size() == b.size() && FoldAnsiCase(a) == FoldAnsiCase(b);
}

}  // namespace brenquil
