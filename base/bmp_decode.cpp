/*
 * Decodes BMP and ICO bytes into an RgbaImage and can wrap the result as PNG. ReadDibHeader checks
 * the header against the bytes and the pixel limit, then fills a Dib with the size, row order,
 * per-channel bit fields and palette. Allocate makes a zeroed image, and DecodeRows or DecodeRle
 * write pixels into it through RowOut, which maps each stored row to its image row. DecodeIco
 * picks one directory entry and passes a PNG picture through unchanged. Otherwise it decodes the
 * DIB at half its stated height, then sets alpha from the fourth pixel byte or from the one-bit
 * mask after the colour rows.
 */
#include "base/bmp_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace brenquil {

namespace {

// Values of the header's compression field that this decoder accepts; any other value is refused
// in ReadDibHeader.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
// Beyond any picture a note shows; keeps every row and offset computation far from overflow.
constexpr std::int64_t kMaxSide = 1 << 16;

// Little-endian reads. The caller must have checked that the bytes at `at` exist, since the span
// is indexed without a bound check here.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

[[noreturn]] void Fail(const char* what) { throw EBmpError(std::string("BMP: ") + what); }

// One channel of a bit-field pixel, scaled to 8 bits.
struct Field {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // the largest value of the field

  // `shift` counts the zero bits below the mask, and `max` is the mask moved down to bit 0. For
  // example, 0x7C00 gives shift 10 and max 31. A zero mask leaves the field absent.
  explicit Field(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    max = m >> shift;
  }
  std::uint8_t get(std::uint32_t pixel, std::uint8_t absent) const {
    if (mask == 0) return absent;
    // Scales the field to 0..255. With mask 0x7C00, a field value of 31 gives 255 and 16 gives
    // 16*255/31 = 131.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / max);
  }
};

// The device-independent bitmap that follows a BMP file header, or an icon's picture.
struct Dib {
  std::int64_t width = 0, height = 0;  // height > 0 once read; `topDown` keeps the order
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::array<Field, 4> fields;  // red, green, blue, alpha
  std::vector<std::array<std::uint8_t, 3>> palette;  // RGB
  std::size_t headerEnd = 0;  // where the palette ends (pixel data of icons starts here)
};

// `at` is where the header size field sits. `icon` halves the height because the stored height
// covers the picture plus its mask. The returned headerEnd points just past the palette, or past
// the masks stored after a 40-byte header.
Dib ReadDibHeader(std::span<const std::uint8_t> b, std::size_t at, std::size_t maxPixels, bool icon) {
  if (b.size() < at + 4) Fail("header cut short");
  const std::uint32_t headerSize = U32(b, at);
  Dib d;
  std::size_t paletteEntry = 4;
  std::uint32_t colorsUsed = 0;
  // The 12-byte core header has unsigned 16-bit sizes, so it can never be top-down, and its
  // palette entries are 3 bytes.
  if (headerSize == 12) {
    if (b.size() < at + 12) Fail("header cut short");
    d.width = U16(b, at + 4);
    d.height = U16(b, at + 6);
    d.bits = U16(b, at + 10);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= 1024) {
    if (b.size() < at + headerSize) Fail("header cut short");
    d.width = static_cast<std::int32_t>(U32(b, at + 4));
    d.height = static_cast<std::int32_t>(U32(b, at + 8));
    d.bits = U16(b, at + 14);
    d.compression = U32(b, at + 16);
    colorsUsed = U32(b, at + 32);
  } else {
    Fail("unknown header size");
  }
  if (d.height < 0) d.topDown = true, d.height = -d.height;
  // A stored icon height of 1 halves to 0 and is then refused as a bad size.
  if (icon) d.height /= 2;  // the picture, then its one-bit transparency mask
  if (d.width <= 0 || d.height <= 0 || d.width > kMaxSide || d.height > kMaxSide) Fail("bad size");
  // Checked before any allocation. Both sides are at most 65536 here, so the product cannot
  // overflow 64 bits.
  if (static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height) > maxPixels) Fail("too many pixels");
  if (d.topDown && (d.compression == kRle8 || d.compression == kRle4)) Fail("top-down run-length picture");

  std::size_t p = at + headerSize;
  switch (d.compression) {
    case kRgb:
      // With no bit fields given, 16-bit pixels are 5-5-5 and 24/32-bit pixels are 8-8-8; neither
      // has alpha.
      if (d.bits == 16) d.fields = {Field(0x7C00), Field(0x03E0), Field(0x001F), Field(0)};
      if (d.bits == 32 || d.bits == 24) d.fields = {Field(0xFF0000), Field(0xFF00), Field(0xFF), Field(0)};
      if (d.bits != 1 && d.bits != 4 && d.bits != 8 && d.bits != 16 && d.bits != 24 && d.bits != 32) Fail("bad bit count");
      break;
    case kRle8:
      if (d.bits != 8) Fail("bad bit count");
      break;
    case kRle4:
      if (d.bits != 4) Fail("bad bit count");
      break;
    case kBitFields:
    case kAlphaBitFields: {
      if (d.bits != 16 && d.bits != 32) Fail("bad bit count");
      // An alpha mask is read when the compression says so or when the header is large enough to
      // hold one.
      const bool alpha = d.compression == kAlphaBitFields || headerSize >= 56;
      // Masks sit in the larger headers; after a 40-byte header they follow it.
      std::size_t masksAt = at + 40;
      // Larger headers already contain the masks at offset 40, so p is past them. Only after a
      // 40-byte header do the 12 or 16 mask bytes push the palette and pixels further on.
      if (headerSize == 40) p += alpha ? 16 : 12;
      if (b.size() < masksAt + (alpha ? 16 : 12)) Fail("masks cut short");
      for (int i = 0; i < (alpha ? 4 : 3); ++i) {
        const std::uint32_t m = U32(b, masksAt + 4 * static_cast<std::size_t>(i));
        // A 16-bit pixel cannot hold bits above 16, so such a mask is refused.
        if (d.bits == 16 && m > 0xFFFF) Fail("bad mask");
        d.fields[static_cast<std::size_t>(i)] = Field(m);
      }
      break;
    }
    default:
      Fail("unsupported compression");
  }
  if (d.bits <= 8) {
    // Only 1, 4 and 8 bits reach here, giving full palettes of 2, 16 and 256 entries.
    const std::size_t full = std::size_t{1} << d.bits;
    std::size_t colors = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    if (p > b.size()) Fail("palette cut short");
    // A short palette is cut to the bytes present; for example, 400 remaining bytes with 4-byte
    // entries keep 100 colours.
    colors = std::min(colors, (b.size() - p) / paletteEntry);  // indices past the end read black
    if (colors == 0) Fail("no palette");
    d.palette.resize(colors);
    for (std::size_t i = 0; i < colors; ++i, p += paletteEntry)
      d.palette[i] = {b[p + 2], b[p + 1], b[p]};
  }
  d.headerEnd = p;
  return d;
}

// Rows are padded to a multiple of 4 bytes. For example, width 3 at 24 bits gives (72+31)/32*4 =
// 12 bytes.
std::size_t Stride(std::int64_t width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// Indices past the palette give opaque black.
void PutPalette(const Dib& d, std::uint8_t* px, std::size_t index) {
  if (index < d.palette.size()) {
    const auto& c = d.palette[index];
    px[0] = c[0], px[1] = c[1], px[2] = c[2];
  } else {
    px[0] = px[1] = px[2] = 0;
  }
  px[3] = 255;
}

// Rows as stored: bottom row first unless the picture is top-down.
std::uint8_t* RowOut(RgbaImage& img, const Dib& d, std::int64_t stored) {
  // Bottom-up storage flips the row; with height 10, stored row 0 becomes image row 9.
  const std::int64_t y = d.topDown ? stored : d.height - 1 - stored;
  return img.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) * 4;
}

void DecodeRows(std::span<const std::uint8_t> b, std::size_t at, const Dib& d, RgbaImage& img) {
  const std::size_t stride = Stride(d.width, d.bits);
  // Checks by division so that stride times height cannot overflow; stride is never 0 because
  // width is positive.
  if (at > b.size() || (b.size() - at) / stride < static_cast<std::size_t>(d.height)) Fail("pixel data cut short");
  const std::size_t w = static_cast<std::size_t>(d.width);
  for (std::int64_t r = 0; r < d.height; ++r) {
    const std::uint8_t* in = b.data() + at + static_cast<std::size_t>(r) * stride;
    std::uint8_t* out = RowOut(img, d, r);
    for (std::size_t x = 0; x < w; ++x, out += 4) {
      switch (d.bits) {
        // The most significant bit is the leftmost pixel, so x = 0 reads bit 7.
        case 1: PutPalette(d, out, (in[x / 8] >> (7 - x % 8)) & 1u); break;
        // For 4-bit pixels, the high nibble is the left pixel.
        case 4: PutPalette(d, out, (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu); break;
        case 8: PutPalette(d, out, in[x]); break;
        // 24-bit pixels are stored blue, green, red.
        case 24: out[0] = in[x * 3 + 2], out[1] = in[x * 3 + 1], out[2] = in[x * 3], out[3] = 255; break;
        default: {
          // 16- and 32-bit pixels are read little-endian and split by the bit fields. A missing
          // alpha field reads as 255.
          const std::uint32_t v = d.bits == 16 ? U16(b, at + static_cast<std::size_t>(r) * stride + x * 2)
                                               : U32(b, at + static_cast<std::size_t>(r) * stride + x * 4);
          out[0] = d.fields[0].get(v, 0), out[1] = d.fields[1].get(v, 0), out[2] = d.fields[2].get(v, 0);
          out[3] = d.fields[3].get(v, 255);
        }
      }
    }
  }
}

// Run-length pictures: pixels the runs leave out stay transparent.
void DecodeRle(std::span<const std::uint8_t> b, std::size_t at, const Dib& d, RgbaImage& img) {
  const bool four = d.compression == kRle4;
  std::int64_t x = 0, y = 0;
  auto put = [&](std::size_t index) {
    // Pixels that fall outside the picture are dropped but still advance x, so later runs on the
    // row keep their place.
    if (x < d.width && y < d.height) PutPalette(d, RowOut(img, d, y) + static_cast<std::size_t>(x) * 4, index);
    ++x;
  };
  std::size_t p = at;
  // Each code needs two bytes, and decoding stops once the rows are used up. Pixels never reached
  // keep Allocate's zeros.
  while (p + 1 < b.size() && y < d.height) {
    const std::uint8_t n = b[p], v = b[p + 1];
    p += 2;
    if (n > 0) {
      // An RLE4 encoded run alternates between the high and low nibbles of the one value byte.
      for (int i = 0; i < n; ++i) put(four ? (i % 2 ? v & 0xFu : v >> 4) : v);
    } else if (v == 0) {
      x = 0, ++y;
    } else if (v == 1) {
      return;
    } else if (v == 2) {
      // A delta cut short ends decoding, leaving the rest transparent.
      if (p + 1 >= b.size()) break;
      x += b[p], y += b[p + 1];
      p += 2;
    } else {
      // Absolute runs hold v pixels, so RLE4 needs half as many bytes, rounded up; for example, v
      // = 5 needs 3 bytes.
      const std::size_t bytes = four ? (v + 1u) / 2 : v;
      if (p + bytes > b.size()) Fail("run cut short");
      for (int i = 0; i < v; ++i) put(four ? (i % 2 ? b[p + static_cast<std::size_t>(i) / 2] & 0xFu
                                                    : b[p + static_cast<std::size_t>(i) / 2] >> 4)
                                           : b[p + static_cast<std::size_t>(i)]);
      // Rounds the byte count up to even, so 3 bytes advance p by 4 and 2 bytes advance it by 2.
      p += (bytes + 1) & ~std::size_t{1};  // absolute runs end on a word boundary
    }
  }
}

RgbaImage Allocate(const Dib& d) {
  RgbaImage img;
  img.width = static_cast<int>(d.width);
  img.height = static_cast<int>(d.height);
  // Every byte starts at zero, so any pixel that is not written stays transparent black.
  img.rgba.assign(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 4, 0);
  return img;
}

}  // namespace

RgbaImage DecodeBmp(std::span<const std::uint8_t> bytes, std::size_t maxPixels) {
  // 18 bytes cover the 14-byte file header plus the DIB header size field at offset 14; the pixel
  // offset is read at byte 10.
  if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M') Fail("not a BMP file");
  const Dib d = ReadDibHeader(bytes, 14, maxPixels, false);
  const std::size_t offset = U32(bytes, 10);
  // Some writers leave the offset zero; the pixels then follow the palette.
  const std::size_t pixels = offset == 0 ? d.headerEnd : offset;
  if (pixels > bytes.size()) Fail("pixel offset past the end");
  RgbaImage img = Allocate(d);
  if (d.compression == kRle8 || d.compression == kRle4) DecodeRle(bytes, pixels, d, img);
  else DecodeRows(bytes, pixels, d, img);
  return img;
}

bool LooksLikeIco(std::span<const std::uint8_t> b) {
  // The bytes must have a zero reserved word, type 1 or 2, and at least one directory entry.
  return b.size() >= 6 && U16(b, 0) == 0 && (U16(b, 2) == 1 || U16(b, 2) == 2) && U16(b, 4) > 0;
}

IcoPicture DecodeIco(std::span<const std::uint8_t> b, std::size_t maxPixels) {
  if (!LooksLikeIco(b)) throw EBmpError("ICO: not an icon file");
  const std::size_t count = U16(b, 4);
  // Directory entries are 16 bytes each, following the 6-byte header.
  if (b.size() < 6 + count * 16) throw EBmpError("ICO: directory cut short");
  std::size_t best = count;
  std::uint64_t bestRank = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + i * 16;
    // A stored width or height of 0 means 256.
    const std::uint64_t w = b[e] ? b[e] : 256, h = b[e + 1] ? b[e + 1] : 256;
    const std::uint64_t size = U32(b, e + 8), offset = U32(b, e + 12);
    // Entries with no data or data outside the file are skipped.
    if (offset >= b.size() || size > b.size() - offset || size == 0) continue;
    // Area ranks first and bit count, capped at 255, breaks ties. For example, 32x32 at 32 bits
    // gives 1024 << 8 | 32 = 262176.
    const std::uint64_t rank = (w * h) << 8 | std::min<std::uint16_t>(U16(b, e + 6), 255);
    // A strict comparison keeps the first of equally ranked entries.
    if (best == count || rank > bestRank) best = i, bestRank = rank;
  }
  if (best == count) throw EBmpError("ICO: no picture inside the file");
  const std::size_t e = 6 + best * 16;
  const auto picture = b.subspan(U32(b, e + 12), U32(b, e + 8));
  IcoPicture out;
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A picture that starts with the PNG signature is returned as its own bytes, with no decoding.
  if (picture.size() >= 8 && std::memcmp(picture.data(), kPng, 8) == 0) {
    out.png.assign(picture.begin(), picture.end());
    return out;
  }
  const Dib d = ReadDibHeader(picture, 0, maxPixels, true);
  // Only uncompressed and bit-field icon pictures are decoded.
  if (d.compression != kRgb && d.compression != kBitFields) Fail("unsupported icon compression");
  out.image = Allocate(d);
  // Icon pixels start straight after the palette, since icon headers carry no pixel offset.
  DecodeRows(picture, d.headerEnd, d, out.image);
  // Pictures without alpha take it from the mask after the pixels: a set bit is transparent.
  bool hasAlpha = false;
  // hasAlpha becomes true at the first nonzero alpha byte in the decoded 32-bit image.
  if (d.bits == 32)
    for (std::size_t i = 3; i < out.image.rgba.size() && !hasAlpha; i += 4) hasAlpha = out.image.rgba[i] != 0;
  if (d.bits == 32 && d.compression == kRgb && hasAlpha) {
    // Icons keep alpha in the fourth byte that plain BMP files leave unused.
    for (std::int64_t r = 0; r < d.height; ++r) {
      // Reads each stored row again to copy its fourth byte as alpha; DecodeRows has already
      // checked that these rows exist.
      const std::uint8_t* in = picture.data() + d.headerEnd + static_cast<std::size_t>(r) * Stride(d.width, 32);
      std::uint8_t* o = RowOut(out.image, d, r);
      for (std::int64_t x = 0; x < d.width; ++x) o[x * 4 + 3] = in[x * 4 + 3];
    }
    return out;
  }
  // The mask follows the colour rows, and its rows are 1-bit and padded to 4 bytes; a width of 16
  // gives a mask stride of 4.
  const std::size_t maskAt = d.headerEnd + Stride(d.width, d.bits) * static_cast<std::size_t>(d.height);
  const std::size_t maskStride = Stride(d.width, 1);
  if (maskAt > picture.size() || (picture.size() - maskAt) / maskStride < static_cast<std::size_t>(d.height))
    return out;  // no mask: opaque
  for (std::int64_t r = 0; r < d.height; ++r) {
    const std::uint8_t* m = picture.data() + maskAt + static_cast<std::size_t>(r) * maskStride;
    std::uint8_t* o = RowOut(out.image, d, r);
    for (std::int64_t x = 0; x < d.width; ++x)
      o[x * 4 + 3] = (m[x / 8] >> (7 - x % 8)) & 1u ? 0 : 255;
  }
  return out;
}

// Chooses by the "BM" signature first, then by the icon header; a PNG found inside an icon is
// returned without encoding again.
std::vector<std::uint8_t> BmpOrIcoToPng(std::span<const std::uint8_t> bytes, std::size_t maxPixels) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return EncodePng(DecodeBmp(bytes, maxPixels));
  if (LooksLikeIco(bytes)) {
    IcoPicture ico = DecodeIco(bytes, maxPixels);
    if (!ico.png.empty()) return std::move(ico.png);
    return EncodePng(ico.image);
  }
  throw EBmpError("neither a BMP nor an ICO file");
}

}  // namespace brenquil
