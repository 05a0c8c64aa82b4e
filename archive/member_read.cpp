// Reading one member's data: the own block format and the standard ZIP path.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/block_codec.h"
#include "archive/block_pipeline.h"
#include "archive/crc32.h"
#include "archive/internal/member_block.h"
#include "archive/internal/member_blocks_parallel.h"
#include "archive/internal/member_data_header.h"
#include "archive/internal/records.h"
#include "archive/stream.h"
#include "archive/internal/zip_crypto.h"

namespace brenquil {
namespace {

constexpr std::uint32_t kLargestBlockSize = 64u << 20;  // far above every mode's block size
constexpr std::size_t kZipChunk = 1 << 20;

bool writeAll(TStream& destination, const std::string& bytes) {
  return destination.Write(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

// Reads the local header at the current position and skips its name and extra field, so the stream
// sits on the member's data. It then picks a decoder by the directory method: stored or deflated
// ZIP goes through zlib, Deflate64 raises, and a native member needs versionNeeded of at least 11.
// skip_ is cleared first, so only this call's password prompt can set it.
bool TBaseArchiver::InternalDecompressFile(TStream& archive, TStream& destination, const TDirItem& item) {
  skip_ = false;
  std::uint8_t raw[TArcZipFileHeader::kSize];
  if (archive.Read(raw, sizeof raw) != sizeof raw) return false;
  const TArcZipFileHeader local = ParseFileHeader(raw);
  archive.Seek(local.nameLength + local.extraLength, SeekOrigin::Current);
  const std::uint64_t expected = item.uncompressedSize();
  const std::uint16_t m = item.header.method;
  if (m == method::kStoredZip || m == method::kDeflatedZip)
    return decodeZipMember(archive, destination, item, expected, local.flags, local.time, local.crc32);
  if (m == method::kDeflate64) raise(native::kDeflate64);
  if (item.header.versionNeeded < 11) return false;
  return decodeOwnMember(archive, destination, item, expected);
}

bool TBaseArchiver::decodeOwnMember(TStream& archive, TStream& destination, const TDirItem& item,
                                    std::uint64_t expected) {
  const std::int64_t dataStart = archive.Position();
  // Counts the bytes actually left past the data start, clamped at 0, so a compressedSize larger
  // than the file cannot drive reads past its end.
  const std::uint64_t inStream = static_cast<std::uint64_t>(std::max<std::int64_t>(archive.Size() - dataStart, 0));
  std::uint64_t remaining = std::min<std::uint64_t>(item.compressedSize(), inStream);
  std::uint8_t raw[MemberDataHeader::kSize];
  if (remaining < MemberDataHeader::kSize || archive.Read(raw, sizeof raw) != sizeof raw) return false;
  remaining -= MemberDataHeader::kSize;
  const MemberDataHeader header = ParseMemberDataHeader(raw);
  // Said before any password question: no password would make such a member readable.
  if (header.CompressionMode != 0 && header.CompressionAlgorithm == caPPM)
    throw EUnsupportedAlgorithm("The PPM compression algorithm (caPPM) is not supported for reading: member \"" +
                                item.Name + "\"");
  if (header.encrypted() && !checkPassword(archive, item, raw)) return false;
  // Each block carries a 4-byte length, so a count above remaining/4 cannot fit. For example, 40
  // bytes left allow at most 10 blocks. This bounds the loop before any block is read.
  if (header.BlockCount > remaining / 4) return false;
  if (header.BlockCount > 0 && (header.BlockSize == 0 || header.BlockSize > kLargestBlockSize)) return false;

  // When the 32-bit size field holds kNoValue32, the header's 32-bit PlainSize cannot hold the
  // size, so the last block is bounded by the entry's uncompressedSize() instead.
  const std::uint64_t lastTotal = item.header.uncompressedSize == kNoValue32 ? expected : header.PlainSize;
  // A crypto index of -1 tells the block coder the member is not encrypted; otherwise the low byte
  // of CryptoAlgorithm picks the cipher.
  const BlockCoding coding{header.CompressionAlgorithm, header.CompressionMode,
                           header.encrypted() ? (header.CryptoAlgorithm & 0xFF) : -1, Password};
  // More than one block and more than one thread go to the parallel decoder, whose progress
  // callback returns false once cancel_ is set. Both paths succeed only if the produced size and
  // running CRC match the directory.
  if (const unsigned threads = BlockThreadCount(); threads > 1 && header.BlockCount > 1) {
    BlockProgress progress;
    if (progress_)
      progress = [this, expected](std::uint64_t produced) {
        DoOnFileProgress(expected ? static_cast<double>(produced) / static_cast<double>(expected) : 1.0);
        return !cancel_;
      };
    const BlockDecodeResult r =
        DecodeBlocksInParallel(archive, remaining, header, lastTotal, coding, destination, progress, threads);
    return r.ok && r.produced == expected && r.crc == item.header.crc32;
  }
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  for (std::uint32_t i = 0; i < header.BlockCount; ++i) {
    if (progress_) {
      DoOnFileProgress(expected ? static_cast<double>(produced) / static_cast<double>(expected) : 1.0);
      if (cancel_) return false;
    }
    std::uint8_t lengthBytes[4];
    if (remaining < 4 || archive.Read(lengthBytes, 4) != 4) return false;
    remaining -= 4;
    const std::uint32_t n = static_cast<std::uint32_t>(lengthBytes[0]) | (lengthBytes[1] << 8) |
                            (lengthBytes[2] << 16) | (static_cast<std::uint32_t>(lengthBytes[3]) << 24);
    if (n > remaining) return false;
    remaining -= n;
    const bool last = i + 1 == header.BlockCount;
    // Every block but the last must decode to exactly BlockSize bytes, and the last gets what
    // remains of lastTotal. With BlockSize 0x100000 and lastTotal 0x280000, the third block wants
    // 0x80000. If earlier blocks already passed lastTotal, the subtraction would wrap, so that
    // case fails first.
    if (last && lastTotal < produced) return false;
    const std::uint64_t want = last ? lastTotal - produced : header.BlockSize;
    if (want > kLargestBlockSize) return false;
    std::string stored(n, '\0');
    if (archive.Read(stored.data(), n) != n) return false;
    const auto plain = DecodeDataBlock(coding, std::move(stored), static_cast<std::size_t>(want));
    if (!plain) return false;
    crc = Crc32Of(*plain, crc);
    if (!writeAll(destination, *plain)) return false;
    produced += plain->size();
  }
  return produced == expected && crc == item.header.crc32;
}

// Decodes a stored or raw-deflate ZIP member, decrypting it with the traditional ZIP key when the
// entry is flagged encrypted. All output passes through emit, which keeps the running CRC and byte
// count.
bool TBaseArchiver::decodeZipMember(TStream& archive, TStream& destination, const TDirItem& item,
                                    std::uint64_t expected, std::uint16_t localFlags, std::uint16_t localTime,
                                    std::uint32_t localCrc) {
  const std::int64_t dataStart = archive.Position();
  std::uint64_t remaining = item.compressedSize();
  const bool encrypted = (item.header.flags & kFlagEncrypted) != 0;
  TZipKey key("");
  if (encrypted) {
    if (remaining < kZipKeyHeaderSize) return false;
    // The password check byte is the high byte of the time field when a data descriptor follows
    // the data, else the high byte of the local header's CRC.
    const std::uint8_t check = (localFlags & kFlagDataDescriptor) ? static_cast<std::uint8_t>(localTime >> 8)
                                                                  : static_cast<std::uint8_t>(localCrc >> 24);
    // Retries until the key header accepts the password. DoOnPassword may change Password, or set
    // skip, which marks the member skipped and gives up. The position is reset on each try because
    // the read moves past the key header.
    for (;;) {
      std::uint8_t keyHeader[kZipKeyHeaderSize];
      archive.SetPosition(dataStart);
      if (archive.Read(keyHeader, sizeof keyHeader) != sizeof keyHeader) return false;
      if (ZipInitPassword(keyHeader, Password, check, key)) break;
      bool skip = false;
      DoOnPassword(item.Name, Password, skip);
      if (skip) {
        skip_ = true;
        return false;
      }
    }
    remaining -= kZipKeyHeaderSize;
  }

  z_stream z{};
  const bool deflated = item.header.method == method::kDeflatedZip;
  // A window-bits value of -15 selects raw deflate with no zlib header, as ZIP stores it.
  if (deflated && inflateInit2(&z, -15) != Z_OK) return false;
  struct InflateEnd {
    z_stream* z;
    bool on;
    ~InflateEnd() {
      if (on) inflateEnd(z);
    }
  } guard{&z, deflated};

  std::vector<std::uint8_t> chunk;
  std::string out;
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  // A stored member has no stream end to reach, so it starts as ended and the flush loop below
  // does nothing.
  bool ended = !deflated;
  auto emit = [&](const char* data, std::size_t n) {
    if (produced + n > expected) return false;  // never produce more than the directory says
    crc = Crc32(data, n, crc);
    produced += n;
    return destination.Write(data, n) == n;
  };
  while (remaining > 0) {
    if (progress_) {
      DoOnFileProgress(expected ? static_cast<double>(produced) / static_cast<double>(expected) : 1.0);
      if (cancel_) return false;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kZipChunk));
    chunk.resize(n);
    if (archive.Read(chunk.data(), n) != n) return false;
    remaining -= n;
    if (encrypted) key.decrypt(chunk.data(), n);
    if (!deflated) {
      if (!emit(reinterpret_cast<const char*>(chunk.data()), n)) return false;
      continue;
    }
    z.next_in = chunk.data();
    z.avail_in = static_cast<uInt>(n);
    out.resize(kZipChunk);
    // Calls inflate until the chunk's input is used up or the stream ends. A pass that fills the
    // whole output buffer may leave more output pending, so it goes round again.
    while (z.avail_in > 0 && !ended) {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END) return false;
      if (!emit(out.data(), out.size() - z.avail_out)) return false;
      if (r == Z_STREAM_END) ended = true;
      else if (z.avail_out != 0 && z.avail_in == 0) break;
    }
  }
  // Flush what the inflater still holds.
  while (deflated && !ended) {
    // Once all input is read, the inflater may still hold output. Calls with no input drain it
    // until the stream ends or nothing more comes out.
    out.resize(kZipChunk);
    z.next_in = nullptr;
    z.avail_in = 0;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) break;
    if (!emit(out.data(), out.size() - z.avail_out)) return false;
    if (r == Z_STREAM_END) ended = true;
    else if (z.avail_out != 0) break;
  }
  return produced == expected && crc == item.header.crc32;
}

}  // namespace brenquil
