// Reads the input as a note's settings text and as a scheme's settings text, and writes what
// was read back out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "book/core/note_settings.h"
#include "skin/core/scheme_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const brenquil::NoteSettings note = brenquil::ParseNoteSettings(text);
  (void)brenquil::FormatNoteSettings(note);
  const brenquil::SchemeSettings scheme = brenquil::ParseSchemeSettings(text);
  std::array<int, 12> sizes{};
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = scheme.sizes[i].value_or(brenquil::kDesignSizes[i]);
  (void)brenquil::FormatSchemeSettings("caption", sizes, scheme.pictures);
  return 0;
}
