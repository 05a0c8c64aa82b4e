/*
 * Runs the member block loops with each block's decoding or encoding done as an OrderedJobs job on
 * worker threads. Only the calling thread reads the archive or source, pops results in push order
 * and writes them. Before each pop, reading refills the window of pending blocks, which holds at
 * most twice the thread count. A read failure is queued as a ready failed or stop entry, so every
 * block pushed before it is still written first. Workers compute each block's CRC, and the calling
 * thread joins them in block order.
 */
#include "archive/internal/member_blocks_parallel.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "archive/block_pipeline.h"
#include "archive/crc32.h"
#include "archive/internal/le.h"
#include "archive/internal/member_data_header.h"
#include "archive/stream.h"

namespace brenquil {
namespace {

constexpr std::uint32_t kLargestBlockSize = 64u << 20;  // as the one-thread reader

// Two blocks per thread keep every core busy while the writer waits for the oldest.
std::size_t inFlightLimit(unsigned threads) { return 2 * static_cast<std::size_t>(threads); }

// crc32_combine64 gives the CRC of running's bytes followed by length bytes whose CRC is block, so
// per-block CRCs join into the CRC of the whole content; a running value of 0 is the CRC of no
// bytes.
std::uint32_t combineCrc(std::uint32_t running, std::uint32_t block, std::size_t length) {
  return static_cast<std::uint32_t>(crc32_combine64(running, block, static_cast<z_off64_t>(length)));
}

// The coding with a password the jobs own, so a handler changing the component's
// password while blocks are in flight cannot pull it from under them.
struct OwnedCoding {
  // password is declared first, so it is built first; coding's copied view is then pointed at this
  // owned copy instead of the caller's string.
  explicit OwnedCoding(const BlockCoding& c) : password(c.password), coding(c) { coding.password = password; }
  std::string password;
  BlockCoding coding;
};

struct DecodedBlock {
  bool ok = false;
  std::string plain;
  std::uint32_t crc = 0;
};

}  // namespace

BlockDecodeResult DecodeBlocksInParallel(TStream& archive, std::uint64_t remaining, const MemberDataHeader& header,
                                         std::uint64_t lastTotal, const BlockCoding& coding, TStream& destination,
                                         const BlockProgress& progress, unsigned threads) {
  // Every job lambda holds its own reference, so the owned coding lives as long as the last job
  // that captured it.
  const auto owned = std::make_shared<const OwnedCoding>(coding);
  OrderedJobs<DecodedBlock> jobs(threads, inFlightLimit(threads));
  std::uint32_t next = 0;
  bool stopReading = false;
  // Reads block `next` and hands it to a worker; a block that cannot even be read takes
  // its place in the order as a failure, so the blocks before it are still written.
  auto readNext = [&] {
    const bool last = next + 1 == header.BlockCount;
    const std::uint64_t before = static_cast<std::uint64_t>(next) * header.BlockSize;
    std::uint8_t lengthBytes[4];
    bool fine = remaining >= 4 && archive.Read(lengthBytes, 4) == 4;
    const std::uint32_t n = fine ? le::getU32(lengthBytes) : 0;
    if (fine) remaining -= 4;
    // n <= remaining keeps the read inside the member's stored bytes. The lastTotal check also
    // stops the subtraction below from wrapping: with BlockSize 65536, three blocks and lastTotal
    // 150000, block 2 wants 150000-131072=18928, while lastTotal 100000 fails the block instead.
    fine = fine && n <= remaining && !(last && lastTotal < before);
    const std::uint64_t want = last ? lastTotal - before : header.BlockSize;
    fine = fine && want <= kLargestBlockSize;
    std::string stored;
    if (fine) {
      remaining -= n;
      stored.resize(n);
      fine = archive.Read(stored.data(), n) == n;
    }
    if (!fine) {
      jobs.pushReady(DecodedBlock{});
      stopReading = true;
      return;
    }
    jobs.push([owned, want, stored = std::move(stored)]() mutable {
      DecodedBlock d;
      auto plain = DecodeDataBlock(owned->coding, std::move(stored), static_cast<std::size_t>(want));
      if (!plain) return d;
      d.ok = true;
      d.crc = Crc32Of(*plain);
      d.plain = std::move(*plain);
      return d;
    });
    ++next;
  };

  BlockDecodeResult result;
  for (;;) {
    while (!stopReading && next < header.BlockCount && !jobs.full()) readNext();
    // Empty only when reading has stopped or all blocks were read, and every result has been
    // popped.
    if (jobs.empty()) break;
    // Asked before each pop with the bytes written so far; cancelling returns with ok still false.
    if (progress && !progress(result.produced)) return result;
    const DecodedBlock block = jobs.popFront();
    // A failed block ends the member with ok false, and no block after it is written.
    if (!block.ok) return result;
    result.crc = combineCrc(result.crc, block.crc, block.plain.size());
    if (destination.Write(block.plain.data(), block.plain.size()) != block.plain.size()) return result;
    result.produced += block.plain.size();
  }
  // Reached only when every queued block decoded and was written in full.
  result.ok = true;
  return result;
}

namespace {

struct EncodedBlock {
  bool stop = false;  // the source ran short here
  std::string stored;
  std::uint32_t crc = 0;
  std::size_t plainSize = 0;
};

}  // namespace

BlockEncodeResult EncodeBlocksInParallel(TStream& source, std::uint64_t size, std::uint32_t blockSize,
                                         const BlockCoding& coding, TStream& archive, const BlockProgress& progress,
                                         unsigned threads) {
  const auto owned = std::make_shared<const OwnedCoding>(coding);
  OrderedJobs<EncodedBlock> jobs(threads, inFlightLimit(threads));
  std::uint64_t taken = 0;
  bool stopReading = false;
  auto readNext = [&] {
    // The last block takes what is left: size 150000 with blockSize 65536 reads 65536, 65536, then
    // 18928.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size - taken));
    std::string plain(want, '\0');
    if (source.Read(plain.data(), want) != want) {
      EncodedBlock stop;
      stop.stop = true;
      jobs.pushReady(std::move(stop));
      stopReading = true;
      return;
    }
    taken += want;
    jobs.push([owned, plain = std::move(plain)] {
      EncodedBlock e;
      e.crc = Crc32Of(plain);
      e.plainSize = plain.size();
      e.stored = EncodeDataBlock(owned->coding, plain);
      return e;
    });
  };

  BlockEncodeResult result;
  for (;;) {
    while (!stopReading && taken < size && !jobs.full()) readNext();
    if (jobs.empty()) break;
    // Cancelling leaves the counts of the blocks already written in the result.
    if (progress && !progress(result.read)) {
      result.cancelled = true;
      break;
    }
    const EncodedBlock block = jobs.popFront();
    // The stop entry comes after every block read before it, so the result covers exactly those;
    // read less than size tells the caller the source ran short.
    if (block.stop) break;
    std::uint8_t length[4];
    // Each block is written as a 4-byte length word followed by its stored bytes, the layout the
    // decoder reads back.
    le::putU32(length, static_cast<std::uint32_t>(block.stored.size()));
    archive.WriteBuffer(length, 4);
    archive.WriteString(block.stored);
    result.written += 4 + block.stored.size();
    result.read += block.plainSize;
    result.crc = combineCrc(result.crc, block.crc, block.plainSize);
    ++result.blockCount;
  }
  return result;
}

}  // namespace brenquil
