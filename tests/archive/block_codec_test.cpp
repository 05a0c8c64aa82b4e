// The block codec against the classic zlib library: streams go both ways, and no mode writes
// noticeably larger blocks than the classic deflate did at the same level.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "archive/block_codec.h"

namespace brenquil {
namespace {

// A block's worth of running text with an incompressible stretch in it, as notes with
// pictures between their paragraphs are.
std::string MixedBlock() {
  static const char* const words[] = {"the", "archive", "reader", "opens", "a", "book", "of", "notes",
                                      "with", "pictures", "and", "links", "between", "its", "pages", "窗口",
                                      "目录", "笔记", "图片"};
  std::string s;
  std::uint32_t x = 2463534242u;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  while (s.size() < 300000) {
    s += words[next() % std::size(words)];
    s += next() % 9 == 0 ? ".\n" : " ";
  }
  while (s.size() < 400000) s += static_cast<char>(next() >> 24);  // as a JPEG's bytes
  while (s.size() < (512u << 10)) s += words[next() % std::size(words)], s += ' ';
  s.resize(512u << 10);
  return s;
}

std::string ClassicDeflate(const std::string& plain, int level) {
  uLongf n = compressBound(static_cast<uLong>(plain.size()));
  std::string out(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()),
                      static_cast<uLong>(plain.size()), level),
            Z_OK);
  out.resize(n);
  return out;
}

TEST(BlockCodec, EveryModeWithinOnePercentOfClassicDeflateAndReadableByIt) {
  const std::string plain = MixedBlock();
  for (int mode = 1; mode <= 9; ++mode) {
    const std::string ours = CompressBlock(0, mode, plain);
    const std::string classic = ClassicDeflate(plain, mode);
    EXPECT_LE(static_cast<double>(ours.size()), 1.01 * static_cast<double>(classic.size()))
        << "mode " << mode << ": " << ours.size() << " bytes against " << classic.size();
    // Older builds inflate with the classic library.
    std::string back(plain.size(), '\0');
    uLongf n = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &n, reinterpret_cast<const Bytef*>(ours.data()),
                         static_cast<uLong>(ours.size())),
              Z_OK)
        << "mode " << mode;
    EXPECT_EQ(back, plain) << "mode " << mode;
    // And blocks the classic library wrote read here.
    EXPECT_EQ(DecompressBlock(0, classic, plain.size()), plain) << "mode " << mode;
  }
}

TEST(BlockCodec, OnlyTheExactLengthDecodes) {
  const std::string plain = MixedBlock().substr(0, 70000);
  const std::string block = CompressBlock(0, 1, plain);
  EXPECT_EQ(DecompressBlock(0, block, plain.size()), plain);
  EXPECT_FALSE(DecompressBlock(0, block, plain.size() - 1));  // never past the expected length
  EXPECT_FALSE(DecompressBlock(0, block, plain.size() + 1));
  EXPECT_FALSE(DecompressBlock(0, block, 0));
  std::string badCheck = block;
  badCheck.back() ^= 1;  // the stream's Adler-32
  EXPECT_FALSE(DecompressBlock(0, badCheck, plain.size()));
  EXPECT_FALSE(DecompressBlock(0, block.substr(0, block.size() / 2), plain.size()));
}

}  // namespace
}  // namespace brenquil
