#include "archive/block_codec.h"

#include <bzlib.h>
#include <libdeflate.h>

#include <array>
#include <memory>

namespace brenquil {

namespace {

constexpr int kMaxLibdeflateLevel = 12;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A compressor holds its match finder's tables (up to a few hundred KiB); making one per
// block would touch that memory afresh for every block. Each thread keeps one per level,
// as a codec instance may not be shared between threads.
libdeflate_compressor& compressorFor(int level) {
  thread_local std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, kMaxLibdeflateLevel + 1> cache;
  if (level < 0 || level > kMaxLibdeflateLevel) throw ECompressionError();
  auto& c = cache[static_cast<std::size_t>(level)];
  if (!c) c.reset(libdeflate_alloc_compressor(level));
  if (!c) throw ECompressionError();
  return *c;
}

libdeflate_decompressor* decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
  return d.get();
}

// The codec's level for a classic zlib level. Its levels 5 and 6 compress slightly worse than
// the classic ones on mixed text and pictures (by 1 to 2 %), so they move one level up; the
// others match or beat the classic level of the same number, and level 1 stays the fast one.
int codecLevel(int level) { return level == 5 || level == 6 ? level + 1 : level; }

}  // namespace

std::string ZLIBCompressBuf(std::string_view input, int level) {
  if (level < 0 || level > 9) throw ECompressionError();  // the classic levels only
  libdeflate_compressor& c = compressorFor(codecLevel(level));
  std::string out(libdeflate_zlib_compress_bound(&c, input.size()), '\0');
  const std::size_t produced = libdeflate_zlib_compress(&c, input.data(), input.size(), out.data(), out.size());
  if (produced == 0) throw ECompressionError();
  out.resize(produced);
  return out;
}

std::string DeflateRawBuf(std::string_view input, int level) {
  if (level < 1 || level > 9) throw ECompressionError();
  libdeflate_compressor& c = compressorFor(codecLevel(level));
  std::string out(libdeflate_deflate_compress_bound(&c, input.size()), '\0');
  const std::size_t produced = libdeflate_deflate_compress(&c, input.data(), input.size(), out.data(), out.size());
  if (produced == 0) throw ECompressionError();
  out.resize(produced);
  return out;
}

std::optional<std::string> ZLIBDecompressBuf(std::string_view input, std::size_t expected) {
  if (expected == 0) return std::nullopt;
  libdeflate_decompressor* d = decompressor();
  if (!d) return std::nullopt;
  std::string out(expected, '\0');
  // Without a place for the actual length the decoder fails unless the stream ends exactly at
  // `expected`: a shorter block is refused, a longer one is cut off before it overflows.
  if (libdeflate_zlib_decompress(d, input.data(), input.size(), out.data(), expected, nullptr) != LIBDEFLATE_SUCCESS)
    return std::nullopt;
  return out;
}

std::string BZCompressBuf(std::string_view input, int blockSize100k) {
  unsigned int capacity = static_cast<unsigned int>(input.size() + input.size() / 100 + 600);
  std::string out(capacity, '\0');
  const int r = BZ2_bzBuffToBuffCompress(out.data(), &capacity, const_cast<char*>(input.data()),
                                         static_cast<unsigned int>(input.size()), blockSize100k, 0, 0);
  if (r != BZ_OK) throw EBZCompressionError(r);
  out.resize(capacity);
  return out;
}

std::optional<std::string> BZDecompressBuf(std::string_view input, std::size_t expected) {
  if (expected == 0) return std::nullopt;
  std::string out(expected, '\0');
  unsigned int produced = static_cast<unsigned int>(expected);
  const int r = BZ2_bzBuffToBuffDecompress(out.data(), &produced, const_cast<char*>(input.data()),
                                           static_cast<unsigned int>(input.size()), 0, 0);
  if (r != BZ_OK || produced != expected) return std::nullopt;
  return out;
}

std::string CompressBlock(int algorithm, int mode, std::string_view plain) {
  switch (algorithm) {
    case 0: return ZLIBCompressBuf(plain, mode);
    case 1: return BZCompressBuf(plain, mode);
    case 2: throw EUnsupportedAlgorithm("The PPM compression algorithm (caPPM) is not supported for writing");
    default: throw EUnsupportedAlgorithm("Unknown compression algorithm " + std::to_string(algorithm));
  }
}

std::optional<std::string> DecompressBlock(int algorithm, std::string_view stored, std::size_t expected) {
  try {
    switch (algorithm) {
      case 0: return ZLIBDecompressBuf(stored, expected);
      case 1: return BZDecompressBuf(stored, expected);
      default: return std::nullopt;  // PPM blocks are not decoded by this build
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace brenquil
