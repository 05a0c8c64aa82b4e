// Decodes the input as a BMP or ICO picture and encodes what it gives as PNG, as a page export
// does with a note's BMP and ICO pictures. The pixel cap is lower than the export's so each run
// stays fast; the cap's own check is the same code either way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/bmp_decode.h"

namespace {

void CheckSize(const brenquil::RgbaImage& image) {
  const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
  if (image.rgba.size() != expected) std::abort();  // a picture must hold exactly its pixels
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  constexpr std::size_t kMaxPixels = 1 << 20;
  try {
    CheckSize(brenquil::DecodeBmp(bytes, kMaxPixels));
  } catch (const brenquil::EBmpError&) {
  }
  try {
    const brenquil::IcoPicture ico = brenquil::DecodeIco(bytes, kMaxPixels);
    if (ico.png.empty()) CheckSize(ico.image);
  } catch (const brenquil::EBmpError&) {
  }
  try {
    const std::vector<std::uint8_t> png = brenquil::BmpOrIcoToPng(bytes, kMaxPixels);
    if (png.size() < 8) std::abort();
  } catch (const brenquil::EBmpError&) {
  }
  return 0;
}
