#pragma once

// Pictures in memory as rows of RGBA bytes, and their PNG encoding.
#include <cstdint>
#include <vector>

namespace brenquil {

// Rows of RGBA bytes, top row first; alpha 255 is opaque.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// A PNG file of the picture: 8 bits per channel, RGB when every pixel is opaque, RGBA
// otherwise. Throws std::invalid_argument when the pixel bytes do not match the size.
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);

}  // namespace brenquil
