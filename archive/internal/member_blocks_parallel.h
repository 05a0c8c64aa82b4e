#pragma once

// The block loops of member reading and writing with the block transforms spread over
// worker threads. The archive and the destination are touched only by the calling thread,
// in block order, so what is written, when a member stops and what it reports are those
// of the one-thread loops.
#include <cstdint>
#include <functional>

#include "archive/internal/member_block.h"

namespace brenquil {

class TStream;
struct MemberDataHeader;

// Called before each block with the plain bytes done so far; false cancels the member.
using BlockProgress = std::function<bool(std::uint64_t done)>;

struct BlockDecodeResult {
  bool ok = false;  // false: a block failed or the member was cancelled
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
};

// Reads `header.BlockCount` blocks from `archive` (within `remaining` bytes), decodes them
// and writes the plain bytes in order; stops at the first failing block after writing
// every block before it. `lastTotal` is the expected content size.
BlockDecodeResult DecodeBlocksInParallel(TStream& archive, std::uint64_t remaining, const MemberDataHeader& header,
                                         std::uint64_t lastTotal, const BlockCoding& coding, TStream& destination,
                                         const BlockProgress& progress, unsigned threads);

struct BlockEncodeResult {
  std::uint64_t written = 0;  // stored bytes, length words included
  std::uint64_t read = 0;     // plain bytes consumed
  std::uint32_t crc = 0;
  std::uint32_t blockCount = 0;
  bool cancelled = false;
};

// Reads `size` bytes of `source` block by block, encodes them and writes length and
// stored bytes in order; a short read or write ends the loop. A block that cannot be
// encoded throws, after every block before it was written.
BlockEncodeResult EncodeBlocksInParallel(TStream& source, std::uint64_t size, std::uint32_t blockSize,
                                         const BlockCoding& coding, TStream& archive, const BlockProgress& progress,
                                         unsigned threads);

}  // namespace brenquil
