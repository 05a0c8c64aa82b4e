#pragma once

// One complete compressed stream per block. Decoders never produce more than the expected
// length: a block that would inflate beyond it fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_error.h"

namespace brenquil {

class EZlibError : public EArchiveError {
 public:
  using EArchiveError::EArchiveError;
};
class ECompressionError : public EZlibError {
 public:
  ECompressionError() : EZlibError("error") {}
};
class EBZip2Error : public EArchiveError {
 public:
  using EArchiveError::EArchiveError;
};
class EBZCompressionError : public EBZip2Error {
 public:
  explicit EBZCompressionError(int code) : EBZip2Error("error " + std::to_string(code)) {}
};
// The PPM algorithm (caPPM) has a place in the format but is not implemented here: writing
// and reading a PPM member both raise this.
class EUnsupportedAlgorithm : public EArchiveError {
 public:
  using EArchiveError::EArchiveError;
};

// Whole zlib streams (RFC 1950) coded in one call each: a block and its plain length are
// known on both sides, so no streaming state is needed. `level` is a classic zlib level
// (1-9, a member's mode); it maps to the codec level that compresses at least as well as the
// classic deflate at that level.
std::string ZLIBCompressBuf(std::string_view input, int level);
std::optional<std::string> ZLIBDecompressBuf(std::string_view input, std::size_t expected);
// One raw deflate stream (RFC 1951, no wrapper), as a standard ZIP member holds it.
std::string DeflateRawBuf(std::string_view input, int level);
std::string BZCompressBuf(std::string_view input, int blockSize100k);
std::optional<std::string> BZDecompressBuf(std::string_view input, std::size_t expected);

// Dispatch on the algorithm number stored in a member (0 zlib, 1 bzip2, 2 PPM).
// CompressBlock throws EUnsupportedAlgorithm for PPM and unknown values; DecompressBlock
// returns nothing for them, for codec errors, and for any length other than `expected`.
std::string CompressBlock(int algorithm, int mode, std::string_view plain);
std::optional<std::string> DecompressBlock(int algorithm, std::string_view stored, std::size_t expected);

}  // namespace brenquil
