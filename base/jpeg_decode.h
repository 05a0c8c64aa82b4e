#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace brenquil {

// A decoded picture: rows of RGB bytes, top row first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// Decodes JPEG bytes with libjpeg; throws Error (ErrorKind::Jpeg) on damaged or unsupported data.
// Pictures larger than `maxPixels` are refused rather than allocated.
RgbImage DecodeJpeg(std::span<const std::uint8_t> bytes, std::size_t maxPixels = 100'000'000);

}  // namespace brenquil
