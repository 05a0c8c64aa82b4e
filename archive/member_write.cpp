// Writing one member's data: the 50-byte header and the length-prefixed blocks.
#include <algorithm>
#include <utility>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/block_pipeline.h"
#include "archive/crc32.h"
#include "archive/crypto/password_check.h"
#include "archive/internal/member_block.h"
#include "archive/internal/member_blocks_parallel.h"
#include "archive/internal/member_data_header.h"
#include "archive/internal/records.h"
#include "archive/stream.h"

namespace brenquil {

bool TBaseArchiver::InternalCompressFile(TStream& source, TStream& archive, TDirItem& item) {
  source.SetPosition(0);
  const int mode = item.CompressionMode;
  const TArcCompressionAlgorithm algorithm = compressionAlgorithmForWrite();
  const TArcCryptoAlgorithm crypto = cryptoAlgorithmForWrite();
  const std::string password = std::as_const(item).extras().Password;
  MemberDataHeader header;
  header.BlockSize = BlockSizeForMode(mode);
  header.CompressionAlgorithm = algorithm;
  header.CompressionMode = static_cast<std::uint8_t>(mode);
  if (!password.empty()) {
    const PasswordCheck check = MakePasswordCheck(crypto, password);
    header.CryptoAlgorithm = crypto;
    header.CheckCrc = check.checkCrc;
    header.CheckBytes = check.checkBytes;
  }
  const std::int64_t headerPosition = archive.Position();
  const std::string headerBytes = SerializeMemberDataHeader(header);
  const std::uint64_t size = static_cast<std::uint64_t>(source.Size());
  // A write the archive refuses is a write error, never a short source.
  archive.WriteString(headerBytes);

  const BlockCoding coding{algorithm, mode, password.empty() ? -1 : static_cast<int>(crypto), password};
  std::uint64_t written = MemberDataHeader::kSize;
  std::uint64_t read = 0;
  std::uint32_t crc = 0;
  std::string plain;
  const unsigned threads = BlockThreadCount();
  const bool parallel = threads > 1 && size > header.BlockSize;
  if (parallel) {
    BlockProgress progress;
    if (progress_)
      progress = [this, size](std::uint64_t done) {
        DoOnFileProgress(static_cast<double>(done) / static_cast<double>(size));
        return !cancel_;
      };
    const BlockEncodeResult r =
        EncodeBlocksInParallel(source, size, header.BlockSize, coding, archive, progress, threads);
    written += r.written;
    read = r.read;
    crc = r.crc;
    header.BlockCount = r.blockCount;
  }
  while (!parallel && read < size) {
    if (progress_) {
      DoOnFileProgress(static_cast<double>(read) / static_cast<double>(size));
      if (cancel_) break;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(header.BlockSize, size - read));
    plain.resize(want);
    if (source.Read(plain.data(), want) != want) break;
    crc = Crc32Of(plain, crc);
    const std::string block = EncodeDataBlock(coding, plain);
    std::uint8_t length[4];
    const auto n = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) length[i] = static_cast<std::uint8_t>(n >> (8 * i));
    archive.WriteBuffer(length, 4);
    archive.WriteString(block);
    written += 4 + block.size();
    read += want;
    ++header.BlockCount;
  }

  header.StoredSize = static_cast<std::uint32_t>(written);
  header.PlainSize = static_cast<std::uint32_t>(size);
  header.ContentCrc = crc;
  archive.SetPosition(headerPosition);
  archive.WriteString(SerializeMemberDataHeader(header));

  if (read < size) {
    if (cancel_) return false;
    raise(native::kShortSource, {std::to_string(size), std::to_string(read)});
  }
  item.header.crc32 = crc;
  const bool always = zip64Mode_ == zmAlways;
  const bool needs64 = size >= kNoValue32 || written >= kNoValue32 || always;
  // The 64-bit values are read only while a field holds 0xFFFFFFFF.
  if (needs64 || item.hasExtras()) {
    item.extras().UncompressedSize64 = size;
    item.extras().CompressedSize64 = written;
  }
  if (needs64 && zip64Mode_ == zmDisabled) raise(native::kZip64Disabled, {std::as_const(item).extras().SourceFileName});
  item.header.uncompressedSize = size >= kNoValue32 || always ? kNoValue32 : static_cast<std::uint32_t>(size);
  item.header.compressedSize = written >= kNoValue32 || always ? kNoValue32 : static_cast<std::uint32_t>(written);
  if (needs64) item.HasZip64 = true;
  return true;
}

}  // namespace brenquil
