// BMP and ICO pictures to PNG: each kind of picture decodes to the pixels it holds, the PNG
// carries exactly those pixels, and damaged headers are refused before anything is allocated
// by them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/bmp_decode.h"
#include "base/png_encode.h"

namespace brenquil {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian into two bytes that must already exist; bits above 16 are dropped.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Grows the buffer by four bytes and fills them little-endian, so MakeBmp can append masks and
// palette entries after the fixed header.
void Append32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}

// A BMP file with a 40-byte header: `palette` as BGRX entries, `masks` after the header (bit
// fields), then `pixels` as stored.
struct BmpFields {
  // A negative height stores rows top-down, as the second decode row uses; a positive one stores
  // the bottom row first.
  std::int32_t width = 2, height = 2;
  int bits = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  // Written straight after the 40-byte header and before the palette; only the bit-field rows
  // (compression 3 and 6) fill it.
  std::vector<std::uint32_t> masks;
  Bytes pixels;
};

// Starts from 54 zeroed bytes (14-byte file header plus 40-byte info header), then appends masks,
// palette and pixels. The pixel offset at byte 10 is taken before the pixels are added and the
// file size at byte 2 after. For an 8-bit picture with four palette entries the offset is 54 + 4 ×
// 4 = 70.
Bytes MakeBmp(const BmpFields& s) {
  Bytes b(54, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(s.width));
  Put32(b, 22, static_cast<std::uint32_t>(s.height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(s.bits));
  Put32(b, 30, s.compression);
  // The colours-used field equals the palette length, so true-colour pictures write 0 here.
  Put32(b, 46, static_cast<std::uint32_t>(s.palette.size()));
  for (std::uint32_t m : s.masks) Append32(b, m);
  for (std::uint32_t c : s.palette) Append32(b, c);
  Put32(b, 10, static_cast<std::uint32_t>(b.size()));
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

// Pixels as "RRGGBBAA" words, top row first, for readable expectations.
std::vector<std::string> Words(const RgbaImage& img) {
  std::vector<std::string> out;
  // The i + 3 bound stops before a trailing partial pixel, so a buffer whose size is not a
  // multiple of 4 cannot be read past its end.
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    char w[9];
    std::snprintf(w, sizeof w, "%02X%02X%02X%02X", img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]);
    out.emplace_back(w);
  }
  return out;
}

// Test parameter names may hold only letters, digits and underscores, so every other character
// becomes _ and the row index is appended to keep two similar names apart.
template <typename Row>
std::string NameOf(const ::testing::TestParamInfo<Row>& info) {
  std::string s = info.param.name;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s + "_" + std::to_string(info.index);
}

struct DecodeRow {
  const char* name;
  BmpFields fields;
  std::vector<std::string> expected;  // top row first
};

// The 2 x 2 pictures all show red, green on top and blue, white below.
const DecodeRow kDecodeRows[] = {
    {"24 bits, bottom-up, rows padded to 4 bytes",
     {2, 2, 24, 0, {}, {}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
     {"FF0000FF", "00FF00FF", "0000FFFF", "FFFFFFFF"}},
    {"32 bits top-down, fourth byte ignored",
     {2, -2, 32, 0, {}, {}, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}},
     {"FF0000FF", "00FF00FF", "0000FFFF", "FFFFFFFF"}},
    {"8 bits with a palette",
     {2, 2, 8, 0, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {}, {2, 3, 0, 0, 0, 1, 0, 0}},
     {"FF0000FF", "00FF00FF", "0000FFFF", "FFFFFFFF"}},
    {"4 bits, high nibble first",
     {2, 2, 4, 0, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {}, {0x23, 0, 0, 0, 0x01, 0, 0, 0}},
     {"FF0000FF", "00FF00FF", "0000FFFF", "FFFFFFFF"}},
    {"1 bit, high bit first",
     {2, 2, 1, 0, {0x000000, 0xFFFFFF}, {}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}},
     {"FFFFFFFF", "000000FF", "000000FF", "FFFFFFFF"}},
    {"16 bits 5-5-5",
     {2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}},
     {"FF0000FF", "0000FFFF"}},
    {"16 bits 5-6-5 bit fields",
     {2, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0xFF, 0xFF}},
     {"00FF00FF", "FFFFFFFF"}},
    {"32 bits with an alpha field",
     {1, 1, 32, 6, {}, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {0x00, 0x00, 0xFF, 0x80}},
     {"FF000080"}},
    {"palette index past the palette reads black",
     {1, 1, 8, 0, {0xFFFFFF}, {}, {7, 0, 0, 0}},
     {"000000FF"}},
    {"RLE8: a run, end of line, absolute run, end of picture; the gap is transparent",
     {3, 2, 8, 1, {0xFF0000, 0x00FF00}, {}, {2, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}},
     {"FF0000FF", "00FF00FF", "FF0000FF", "00FF00FF", "00FF00FF", "00000000"}},
};

class BmpDecode : public ::testing::TestWithParam<DecodeRow> {};

// In the first row each 2-pixel row is 6 bytes padded to 8, so its 16 pixel bytes hold two rows,
// bottom first; the width check confirms the decoder keeps the header's width.
TEST_P(BmpDecode, GivesThePixelsStored) {
  const DecodeRow& row = GetParam();
  const RgbaImage img = DecodeBmp(MakeBmp(row.fields));
  EXPECT_EQ(img.width, row.fields.width);
  EXPECT_EQ(Words(img), row.expected) << row.name;
}
INSTANTIATE_TEST_SUITE_P(Kinds, BmpDecode, ::testing::ValuesIn(kDecodeRows), NameOf<DecodeRow>);

// One damaged field per row, written over a valid 24-bit 2 x 2 picture.
struct HostileRow {
  const char* name;
  std::function<void(Bytes&)> damage;
  // True means the damaged file must still give the undamaged pixels of the first decode row;
  // false means DecodeBmp must throw EBmpError.
  bool decodes;
};

// Built from the first decode row, which must be defined before it in this file so that it is
// initialised first.
const Bytes kGood = MakeBmp(kDecodeRows[0].fields);

// The damage targets header offsets 10 (pixel offset), 14 (info header size), 18 (width), 22
// (height), 28 (bits per pixel), 30 (compression) and 46 (colours used).
const HostileRow kHostileRows[] = {
    {"width 0", [](Bytes& b) { Put32(b, 18, 0); }, false},
    {"width negative", [](Bytes& b) { Put32(b, 18, 0xFFFFFFFE); }, false},
    {"height the most negative number", [](Bytes& b) { Put32(b, 22, 0x80000000); }, false},
    {"width 2^31-1", [](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }, false},
    {"40,000 x 40,000 pixels, above the cap", [](Bytes& b) { Put32(b, 18, 40000), Put32(b, 22, 40000); }, false},
    {"pixel offset past the end", [](Bytes& b) { Put32(b, 10, 0xFFFFFFF0); }, false},
    {"pixel offset 0: pixels follow the header", [](Bytes& b) { Put32(b, 10, 0); }, true},
    {"pixel data cut short", [](Bytes& b) { b.resize(b.size() - 1); }, false},
    {"7 bits per pixel", [](Bytes& b) { Put16(b, 28, 7); }, false},
    {"JPEG compression", [](Bytes& b) { Put32(b, 30, 4); }, false},
    {"run-length compression on 24 bits", [](Bytes& b) { Put32(b, 30, 1); }, false},
    {"header size larger than the file", [](Bytes& b) { Put32(b, 14, 1000); }, false},
    {"header size unknown", [](Bytes& b) { Put32(b, 14, 20); }, false},
    {"colours used 2^32-1 on a true-colour picture", [](Bytes& b) { Put32(b, 46, 0xFFFFFFFF); }, true},
    {"cut inside the header", [](Bytes& b) { b.resize(30); }, false},
};

class BmpHostile : public ::testing::TestWithParam<HostileRow> {};

TEST_P(BmpHostile, RefusesOrReadsWhatIsThere) {
  const HostileRow& row = GetParam();
  Bytes b = kGood;
  row.damage(b);
  if (row.decodes) {
    EXPECT_EQ(Words(DecodeBmp(b)), kDecodeRows[0].expected) << row.name;
  } else {
    // Refusing rows pass 1 << 24 (16,777,216) as the second argument; the 40,000 × 40,000 row asks
    // for 1,600,000,000 pixels, far above it.
    EXPECT_THROW(DecodeBmp(b, 1u << 24), EBmpError) << row.name;
  }
}
INSTANTIATE_TEST_SUITE_P(Fields, BmpHostile, ::testing::ValuesIn(kHostileRows), NameOf<HostileRow>);

// Reads a PNG back with zlib: chunk CRCs, the header, and the pixels of unfiltered rows.
struct PngBack {
  int width = 0, height = 0, colorType = 0;
  Bytes pixels;  // without the filter bytes
};
// Chunks are walked from byte 8: each has a 4-byte big-endian length, a 4-byte type, the data and
// a CRC over type and data, so one chunk takes 12 + len bytes. IHDR gives width and height at data
// offsets 0 and 4 and the colour type at 9. IDAT data is joined and inflated into a buffer sized
// from the header.
PngBack ReadPng(const Bytes& png) {
  PngBack r;
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);
  Bytes idat;
  std::size_t p = 8;
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
  };
  // Stops unless a whole chunk header and CRC still fit in the bytes left.
  while (p + 12 <= png.size()) {
    const std::uint32_t len = be32(p);
    const std::string type(png.begin() + static_cast<long>(p) + 4, png.begin() + static_cast<long>(p) + 8);
    EXPECT_EQ(crc32(0, png.data() + p + 4, 4 + len), be32(p + 8 + len)) << type;
    if (type == "IHDR") r.width = static_cast<int>(be32(p + 8)), r.height = static_cast<int>(be32(p + 12)), r.colorType = png[p + 17];
    if (type == "IDAT") idat.insert(idat.end(), png.begin() + static_cast<long>(p) + 8, png.begin() + static_cast<long>(p + 8 + len));
    p += 12 + len;
  }
  // Colour type 6 is RGBA; every other type is read as 3-byte RGB, the only other kind the encoder
  // writes here.
  const std::size_t channels = r.colorType == 6 ? 4 : 3;
  // One filter byte plus the pixel bytes: a 2-pixel RGB row is 1 + 2 × 3 = 7 bytes.
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(r.width) * channels;
  Bytes raw(rowBytes * static_cast<std::size_t>(r.height));
  uLongf rawSize = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(rawSize, raw.size());
  for (std::size_t y = 0; y < static_cast<std::size_t>(r.height); ++y) {
    // Filter type 0 means the row is stored unfiltered; rows with any other filter would fail
    // here.
    EXPECT_EQ(raw[y * rowBytes], 0);
    r.pixels.insert(r.pixels.end(), raw.begin() + static_cast<long>(y * rowBytes + 1),
                    raw.begin() + static_cast<long>((y + 1) * rowBytes));
  }
  return r;
}

// Every alpha at 255 gives colour type 2 with the alpha bytes dropped; one alpha below 255 gives
// type 6 with all four channels. A 3 × 3 picture needs 36 bytes, so 8 bytes are refused with
// invalid_argument.
TEST(PngEncode, OpaquePicturesAreRgbAndTransparentOnesRgba) {
  RgbaImage img{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}};
  PngBack back = ReadPng(EncodePng(img));
  EXPECT_EQ(back.colorType, 2);
  EXPECT_EQ(back.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
  img.rgba[7] = 0;
  back = ReadPng(EncodePng(img));
  EXPECT_EQ(back.colorType, 6);
  EXPECT_EQ(back.pixels, img.rgba);
  EXPECT_THROW(EncodePng(RgbaImage{3, 3, Bytes(8)}), std::invalid_argument);
}

// An icon file with one picture: a DIB of doubled height and its mask, or PNG bytes.
Bytes MakeIco(const Bytes& picture, int width, int height, int bits) {
  // A 6-byte header (reserved, type 1 for an icon, one image) followed by one 16-byte directory
  // entry holding width, height, bit count at entry offset 6, data size at 8 and data offset at
  // 12; the offset is 22 because the picture comes right after the entry.
  Bytes b(6 + 16, 0);
  Put16(b, 2, 1);
  Put16(b, 4, 1);
  b[6] = static_cast<std::uint8_t>(width), b[7] = static_cast<std::uint8_t>(height);
  Put16(b, 6 + 6, static_cast<std::uint32_t>(bits));
  Put32(b, 6 + 8, static_cast<std::uint32_t>(picture.size()));
  Put32(b, 6 + 12, 22);
  b.insert(b.end(), picture.begin(), picture.end());
  return b;
}
Bytes IconDib(int bits, std::uint32_t compression, const Bytes& pixelsAndMask, const std::vector<std::uint32_t>& palette = {}) {
  // Height 4 for a 2-row icon because an icon DIB's height counts the colour rows and the mask
  // rows together, and pixelsAndMask holds both.
  BmpFields s{2, 4, bits, compression, palette, {}, pixelsAndMask};
  Bytes bmp = MakeBmp(s);
  return Bytes(bmp.begin() + 14, bmp.end());  // icons hold the picture without the file header
}

TEST(IcoDecode, AlphaFromThePixelsOrFromTheMask) {
  // 32 bits with alpha: the alpha bytes are the picture's.
  const Bytes withAlpha = MakeIco(IconDib(32, 0, {0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0, 0, 0, 0, 0, 0, 0, 0}),
                                  2, 2, 32);
  // Each BGRA quad becomes RGBA and the first stored row is the bottom one, so the bytes 00 00 FF
  // 80 read FF000080 at the lower left; the eight trailing zero bytes are two 4-byte mask rows.
  EXPECT_EQ(Words(DecodeIco(withAlpha).image), (std::vector<std::string>{"0000FF00", "FFFFFFFF", "FF000080", "00FF00FF"}));
  // 8 bits: the mask's set bits are transparent (bottom row first, like the pixels).
  const Bytes masked = MakeIco(IconDib(8, 0, {0, 1, 0, 0, 1, 0, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0}, {0xFF0000, 0x00FF00}), 2, 2, 8);
  // The colour rows are 4 bytes each after padding, and so are the mask rows. Mask byte 0x80 marks
  // the left pixel of the bottom row and 0x40 the right pixel of the top row, which are the two
  // words with alpha 00.
  EXPECT_EQ(Words(DecodeIco(masked).image), (std::vector<std::string>{"00FF00FF", "FF000000", "FF000000", "00FF00FF"}));
  // A PNG inside is passed through as it is.
  const Bytes png = EncodePng(RgbaImage{1, 1, {9, 9, 9, 255}});
  const Bytes icoPng = MakeIco(png, 1, 1, 32);
  // The PNG bytes inside the icon come back unchanged, with no decode and re-encode.
  EXPECT_EQ(BmpOrIcoToPng(icoPng), png);
}

TEST(IcoDecode, DamagedDirectoriesAreRefused) {
  const Bytes good = MakeIco(EncodePng(RgbaImage{1, 1, {9, 9, 9, 255}}), 1, 1, 32);
  struct Row {
    const char* name;
    std::function<void(Bytes&)> damage;
  } rows[] = {
      {"offset past the end", [](Bytes& b) { Put32(b, 18, 0xFFFFFF00); }},
      {"size past the end", [](Bytes& b) { Put32(b, 14, 0xFFFFFFFF); }},
      {"size 0", [](Bytes& b) { Put32(b, 14, 0); }},
      {"60,000 entries in a short file", [](Bytes& b) { Put16(b, 4, 60000); }},
      {"a DIB with a bad size", [](Bytes& b) { Put32(b, 18, 22), Put32(b, 14, 40), b.resize(22 + 40, 0), Put32(b, 22, 40); }},
  };
  // Each row damages a fresh copy of the good icon, so one row's damage never carries into the
  // next.
  for (const Row& r : rows) {
    Bytes b = good;
    r.damage(b);
    EXPECT_THROW(DecodeIco(b), EBmpError) << r.name;
  }
  // Bytes that start as neither a BMP nor an ICO are refused with the same exception.
  EXPECT_THROW(BmpOrIcoToPng(Bytes{'G', 'I', 'F', '8', '9', 'a'}), EBmpError);
}

// The first decode row is opaque 24-bit, so the PNG is RGB and its 12 pixel bytes are the four
// pixels without alpha, top row first.
TEST(BmpOrIcoToPng, KeepsThePixels) {
  const PngBack back = ReadPng(BmpOrIcoToPng(MakeBmp(kDecodeRows[0].fields)));
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace brenquil
