#pragma once

// BMP and ICO pictures decoded without a window system, so that pages can carry them as PNG.
// The input is hostile: every size and offset is checked against the bytes there are, and
// pictures larger than `maxPixels` are refused before anything is allocated for them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/png_encode.h"

namespace brenquil {

class EBmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kDefaultMaxPixels = 64u << 20;

// A BMP file ("BM" header): 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, with bit
// fields or run-length encoded (8 and 4 bits). Throws EBmpError on anything else.
RgbaImage DecodeBmp(std::span<const std::uint8_t> bytes, std::size_t maxPixels = kDefaultMaxPixels);

// True when the bytes start like an icon or cursor file.
bool LooksLikeIco(std::span<const std::uint8_t> bytes);

// The largest picture of an icon file. Pictures stored as PNG inside the icon come back as
// their own bytes in `png`, with `image` empty.
struct IcoPicture {
  RgbaImage image;
  std::vector<std::uint8_t> png;
};
IcoPicture DecodeIco(std::span<const std::uint8_t> bytes, std::size_t maxPixels = kDefaultMaxPixels);

// A BMP or ICO file as a PNG file. Throws EBmpError when the bytes are neither or are damaged.
std::vector<std::uint8_t> BmpOrIcoToPng(std::span<const std::uint8_t> bytes,
                                        std::size_t maxPixels = kDefaultMaxPixels);

}  // namespace brenquil
