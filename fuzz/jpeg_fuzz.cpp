// Decodes the input as a book's JPEG picture (backgrounds, note pictures, scheme pictures).
// The pixel cap is lower than the reader's so each run stays fast; the cap's own check is the
// same code either way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const brenquil::RgbImage image = brenquil::DecodeJpeg(std::span<const std::uint8_t>(data, size), 1 << 20);
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    if (image.rgb.size() != expected) std::abort();  // a picture must hold exactly its pixels
  } catch (const brenquil::Error&) {
  }
  return 0;
}
