/*
 * Encodes an RgbaImage as a minimal PNG with IHDR, IDAT and IEND chunks. Rows are unfiltered and
 * deflated by zlib in one call. The picture is written as RGB when every alpha byte is 255, and as
 * RGBA otherwise.
 */
#include "base/png_encode.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace brenquil {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Each chunk is length, type, data and CRC. The CRC covers the type and data but not the length,
// so it starts at typeAt.
void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    throw std::invalid_argument("EncodePng: pixel bytes do not match the picture size");
  bool opaque = true;
  // One alpha byte below 255 makes the whole picture RGBA.
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  const std::size_t channels = opaque ? 3 : 4;
  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);

  // Each row starts with filter type 0 (none): the pictures are small and converted once.
  std::vector<std::uint8_t> raw;
  // Each row takes one filter byte plus its pixel bytes.
  raw.reserve(h * (1 + w * channels));
  for (std::size_t y = 0; y < h; ++y) {
    raw.push_back(0);
    const std::uint8_t* row = image.rgba.data() + y * w * 4;
    if (!opaque) {
      raw.insert(raw.end(), row, row + w * 4);
    } else {
      for (std::size_t x = 0; x < w; ++x) raw.insert(raw.end(), row + x * 4, row + x * 4 + 3);
    }
  }
  // compressBound gives room for the worst case; packedSize then shrinks to the real size.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    throw std::runtime_error("EncodePng: deflate failed");
  packed.resize(packedSize);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(w));
  PutU32(header, static_cast<std::uint32_t>(h));
  header.push_back(8);                          // bits per channel
  // Colour type 2 is truecolour and 6 is truecolour with alpha.
  header.push_back(opaque ? 2 : 6);             // truecolour, with alpha when needed
  header.insert(header.end(), {0, 0, 0});       // deflate, adaptive filters, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace brenquil
