#include "archive/block_codec.h"

#include <bzlib.h>
#include <zlib.h>

namespace brenquil {

std::string ZLIBCompressBuf(std::string_view input, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw ECompressionError();
  std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  const std::size_t produced = z.total_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw ECompressionError();
  out.resize(produced);
  return out;
}

std::optional<std::string> ZLIBDecompressBuf(std::string_view input, std::size_t expected) {
  if (expected == 0) return std::nullopt;
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) return std::nullopt;
  std::string out(expected, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  const std::size_t produced = z.total_out;
  inflateEnd(&z);
  // Anything but a complete stream of exactly the expected length fails; an output buffer
  // that fills before the stream ends means the block would inflate beyond it.
  if (r != Z_STREAM_END || produced != expected) return std::nullopt;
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
