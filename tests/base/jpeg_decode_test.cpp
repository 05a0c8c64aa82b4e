// JPEG pictures of books: small real pictures decode; damaged and oversized ones are refused with
// the decoder's own error, before any large allocation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/read_file.h"
#include "base/jpeg_decode.h"
#include "tests/support_error.h"

namespace brenquil {
namespace {

std::vector<std::uint8_t> ReadData(const std::string& name) {
  const std::string bytes = ReadFileBytes(std::string(BRENQUIL_TEST_DATA) + "/book/data/" + name);
  return {bytes.begin(), bytes.end()};
}

// Sets the height and width of the frame header (baseline or progressive).
void SetFrameSize(std::vector<std::uint8_t>& jpeg, std::uint16_t height, std::uint16_t width) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return;
    }
  }
  FAIL() << "no frame header";
}

TEST(JpegDecode, SmallPicturesDecodeToTheirPixels) {
  const struct {
    const char* file;
    int width, height;
  } rows[] = {{"baseline.jpg", 8, 8}, {"progressive.jpg", 16, 8}};
  for (const auto& row : rows) {
    const RgbImage image = DecodeJpeg(ReadData(row.file));
    EXPECT_EQ(image.width, row.width) << row.file;
    EXPECT_EQ(image.height, row.height) << row.file;
    EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(row.width * row.height * 3)) << row.file;
  }
}

// A header that claims 65496 x 65496 pixels over a few hundred bytes: a progressive picture would
// have its whole coefficient buffer allocated and every scan read before the size was checked.
TEST(JpegDecode, OversizedPicturesAreRefusedBeforeDecoding) {
  for (const char* file : {"baseline.jpg", "progressive.jpg"}) {
    std::vector<std::uint8_t> jpeg = ReadData(file);
    SetFrameSize(jpeg, 65496, 65496);
    try {
      DecodeJpeg(jpeg);
      ADD_FAILURE() << file << " decoded";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Jpeg) << file;
      EXPECT_STREQ(e.what(), "JPEG error: the picture is too large") << file;
    }
  }
  std::vector<std::uint8_t> jpeg = ReadData("baseline.jpg");
  SetFrameSize(jpeg, 8, 9);
  // The caller's cap counts, one pixel over.
  EXPECT_EQ(test::ThrownKind([&] { (void)DecodeJpeg(jpeg, 71); }), ErrorKind::Jpeg);
  EXPECT_NO_THROW(DecodeJpeg(jpeg, 72));
}

}  // namespace
}  // namespace brenquil
