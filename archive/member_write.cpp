// Writing one member's data: the 50-byte header and the length-prefixed blocks, or a standard
// member's stored or deflated bytes.
#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/block_codec.h"
#include "archive/block_pipeline.h"
#include "archive/crc32.h"
#include "archive/crypto/password_check.h"
#include "archive/internal/member_block.h"
#include "archive/internal/member_blocks_parallel.h"
#include "archive/internal/member_data_header.h"
#include "archive/internal/records.h"
#include "archive/stream.h"

namespace brenquil {

namespace {

// Members up to this size are deflated in one call from memory; larger ones are streamed.
constexpr std::uint64_t kWholeMember = 16u << 20;
constexpr std::size_t kChunk = 1u << 20;

// One raw deflate stream over chunks of a member larger than memory should hold.
class StreamingDeflate {
 public:
  // Sets up raw deflate with window bits -15 and no zlib header. A failed init throws from the
  // constructor, so no object is left whose destructor would end the stream.
  explicit StreamingDeflate(int level) {
    if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw ECompressionError();
  }
  ~StreamingDeflate() { deflateEnd(&z_); }
  StreamingDeflate(const StreamingDeflate&) = delete;
  StreamingDeflate& operator=(const StreamingDeflate&) = delete;

  // Feeds `n` bytes (finishing the stream when `last`) and writes what comes out; returns the
  // bytes written.
  std::uint64_t feed(const char* data, std::size_t n, bool last, TStream& out) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(n);
    std::uint64_t written = 0;
    for (;;) {
      buffer_.resize(kChunk);
      z_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
      z_.avail_out = static_cast<uInt>(buffer_.size());
      // Z_FINISH on the last chunk makes deflate emit everything it holds; Z_NO_FLUSH lets it keep
      // input back for later calls.
      const int r = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      if (r == Z_STREAM_ERROR) throw ECompressionError();
      const std::size_t produced = buffer_.size() - z_.avail_out;
      out.WriteBuffer(buffer_.data(), produced);
      written += produced;
      // When finishing, it loops until the stream end. Otherwise it stops once all input is taken
      // and the buffer was not filled, since a full buffer may mean more output is waiting.
      if (last ? r == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) return written;
    }
  }

 private:
  z_stream z_{};
  std::string buffer_;
};

}  // namespace

// Writes a standard ZIP member as stored or raw deflate, then sets the item's method, CRC and
// sizes from what was written. Small members are deflated whole in memory and large ones are
// streamed; either falls back to stored when deflate does not shrink the content.
bool TBaseArchiver::compressStandardMember(TStream& source, TStream& archive, TDirItem& item) {
  source.SetPosition(0);
  const std::uint64_t size = static_cast<std::uint64_t>(source.Size());
  const std::int64_t dataStart = archive.Position();
  // Levels outside 1..9 are clamped, so mode 0 deflates at level 1 here.
  const int level = std::clamp<int>(item.CompressionMode, 1, 9);
  bool deflated = item.header.method == method::kDeflatedZip && size > 0;
  std::uint64_t read = 0;
  std::uint64_t written = 0;
  std::uint32_t crc = 0;
  auto cancelled = [&] {
    if (!progress_) return false;
    DoOnFileProgress(size ? static_cast<double>(read) / static_cast<double>(size) : 1.0);
    return cancel_;
  };
  std::string plain;
  // Copies the content as it is, from the source's start.
  auto store = [&] {
    // store rewinds the source so it can run after a streamed deflate has already read everything.
    // It returns its own CRC, which replaces the one computed during deflate.
    source.SetPosition(0);
    read = 0;
    std::uint32_t again = 0;
    while (read < size && !cancelled()) {
      plain.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - read)));
      if (source.Read(plain.data(), plain.size()) != plain.size()) break;
      again = Crc32Of(plain, again);
      archive.WriteString(plain);
      read += plain.size();
    }
    written = read;
    return again;
  };
  if (deflated && size <= kWholeMember) {
    plain.resize(static_cast<std::size_t>(size));
    if (source.Read(plain.data(), plain.size()) == plain.size()) {
      read = size;
      crc = Crc32Of(plain);
      const std::string packed = DeflateRawBuf(plain, level);
      if (packed.size() < plain.size()) {
        archive.WriteString(packed);
        written = packed.size();
      } else {
        deflated = false;
        archive.WriteString(plain);
        written = size;
      }
    }
  } else if (deflated) {
    StreamingDeflate z(level);
    while (read < size && !cancelled()) {
      plain.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - read)));
      if (source.Read(plain.data(), plain.size()) != plain.size()) break;
      crc = Crc32Of(plain, crc);
      read += plain.size();
      written += z.feed(plain.data(), plain.size(), read == size, archive);
    }
    // The streamed output is already in the archive, so a deflate that did not shrink it is
    // undone: the archive is cut back to dataStart and the content is stored instead. Only a
    // complete read is redone this way; a short one falls through to the raise below.
    if (read == size && written >= size) {
      // Deflate did not shrink it: the content goes in as it is.
      archive.SetSize(dataStart);
      archive.SetPosition(dataStart);
      deflated = false;
      crc = store();
    }
  } else {
    crc = store();
  }
  // A short read while cancel_ is set returns false; any other shortfall raises with both sizes.
  if (read < size) {
    if (cancel_) return false;
    raise(native::kShortSource, {std::to_string(size), std::to_string(read)});
  }
  item.header.method = deflated ? method::kDeflatedZip : method::kStoredZip;
  item.header.crc32 = crc;
  // A size equal to kNoValue32 needs the 64-bit field too, because that value in a 32-bit field
  // sends readers to the extras.
  const bool needs64 = size >= kNoValue32 || written >= kNoValue32;
  if (needs64 || item.hasExtras()) {
    item.extras().UncompressedSize64 = size;
    item.extras().CompressedSize64 = written;
  }
  if (needs64 && zip64Mode_ == zmDisabled) raise(native::kZip64Disabled, {std::as_const(item).extras().SourceFileName});
  item.header.uncompressedSize = size >= kNoValue32 ? kNoValue32 : static_cast<std::uint32_t>(size);
  item.header.compressedSize = written >= kNoValue32 ? kNoValue32 : static_cast<std::uint32_t>(written);
  if (needs64) item.HasZip64 = true;
  return true;
}

// Writes a native member in three steps. First a placeholder data header, then blocks of up to
// BlockSize plain bytes, each coded and prefixed by its 4-byte little-endian length, then the
// header again in its place with the final counts and CRC. Blocks go through the parallel encoder
// when there are several threads and more than one block of data.
bool TBaseArchiver::InternalCompressFile(TStream& source, TStream& archive, TDirItem& item) {
  if (IsStandardEntry(item.header.method, item.header.flags)) return compressStandardMember(source, archive, item);
  source.SetPosition(0);
  const int mode = item.CompressionMode;
  const TArcCompressionAlgorithm algorithm = compressionAlgorithmForWrite();
  const TArcCryptoAlgorithm crypto = cryptoAlgorithmForWrite();
  const std::string password = std::as_const(item).extras().Password;
  MemberDataHeader header;
  header.BlockSize = BlockSizeForMode(mode);
  header.CompressionAlgorithm = algorithm;
  header.CompressionMode = static_cast<std::uint8_t>(mode);
  // Without a password the crypto fields keep the values MemberDataHeader gives them, and the
  // blocks are not enciphered.
  if (!password.empty()) {
    const PasswordCheck check = MakePasswordCheck(crypto, password);
    header.CryptoAlgorithm = crypto;
    header.CheckCrc = check.checkCrc;
    header.CheckBytes = check.checkBytes;
  }
  // The header is written now to reserve its space, and rewritten once BlockCount, StoredSize,
  // PlainSize and ContentCrc are known.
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
  // A member of at most one block goes through the sequential loop even when there are several
  // threads.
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
  // Each pass reads one block, or the rest of the source for the last one. For example, 0x250000
  // bytes in 0x100000-byte blocks gives blocks of 0x100000, 0x100000 and 0x50000. A cancel or a
  // short read leaves read below size.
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

  // Stored in 32 bits, so StoredSize and PlainSize keep only the low bits of a larger member; its
  // full sizes go to the extras below.
  header.StoredSize = static_cast<std::uint32_t>(written);
  header.PlainSize = static_cast<std::uint32_t>(size);
  header.ContentCrc = crc;
  // The header is rewritten before the short-source check, so even a cancelled member's header
  // describes the blocks that were written.
  archive.SetPosition(headerPosition);
  archive.WriteString(SerializeMemberDataHeader(header));

  if (read < size) {
    if (cancel_) return false;
    raise(native::kShortSource, {std::to_string(size), std::to_string(read)});
  }
  item.header.crc32 = crc;
  // zmAlways forces 64-bit sizes: both 32-bit fields hold kNoValue32, and the extras carry the
  // real values even for small members.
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
