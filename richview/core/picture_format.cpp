/*
 * Tells a picture format from its first bytes and names each format. The checks run in a fixed
 * order and the first signature that fits wins.
 */
#include "richview/core/picture_format.h"

#include <cstring>

namespace brenquil {

PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size) {
  // Compares only when at least n bytes exist, so short or empty input falls through to Unknown
  // without reading past size.
  auto starts = [&](const char* sig, std::size_t n) { return size >= n && std::memcmp(data, sig, n) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return PictureFormat::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureFormat::Gif;
  // "BM" alone is too weak: also require room for the file and info headers.
  if (starts("BM", 2) && size >= 26) return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Unknown: break;
  }
  // Unknown, and any value outside the enum, gets the empty name.
  return "";
}

}  // namespace brenquil
