// Unscrambles the input in the mode its first byte picks, and reads it as a book header and a
// note archive's comment; in the modes that really scramble, scrambling the input and
// unscrambling it must give the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "book/core/book_header.h"
#include "book/core/text_scrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Modes past the known ones reach the default branch; negative ones too.
  const int mode = static_cast<int>(static_cast<std::int8_t>(data[0])) % 40;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    (void)brenquil::UnscrambleText(text, mode);
  } catch (const brenquil::Error&) {
  }
  try {
    (void)brenquil::ParseBookHeader(text);
  } catch (const std::exception&) {
  }
  try {
    (void)brenquil::NoteArchivePassword(text);
  } catch (const std::exception&) {
  }
  if (mode != 0 && mode != 1 && mode < 10) return 0;  // these modes only reverse the text
  std::string scrambled;
  try {
    scrambled = brenquil::ScrambleText(text, mode);
  } catch (const brenquil::Error&) {
    return 0;
  }
  if (brenquil::UnscrambleText(scrambled, mode) != text) std::abort();
  return 0;
}
