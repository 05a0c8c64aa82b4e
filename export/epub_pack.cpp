#include "export/epub_pack.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

#include "archive/stream.h"
#include "export/page_frame.h"

namespace brenquil::exporting {
namespace {

// A fixed time for every member (1980-01-01 00:00): the same book gives the same bytes.
constexpr std::uint16_t kDosTime = 0, kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint32_t k32 = 0xFFFFFFFFu;

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t crcOf(const std::string& bytes) {
  uLong crc = crc32(0, Z_NULL, 0);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const uInt n = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), n);
    at += n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string deflateRaw(const std::string& bytes) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate: cannot start");
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate: failed");
  return out;
}

}  // namespace

void PrepareMember(ExportFile& file) {
  if (file.prepared) return;
  file.crc = crcOf(file.bytes);
  file.size = file.bytes.size();
  if (file.packed && file.bytes.size() < (1u << 30)) {
    std::string deflated = deflateRaw(file.bytes);
    if (deflated.size() < file.bytes.size()) {
      file.bytes = std::move(deflated);
      file.deflated = true;
    }
  }
  file.prepared = true;
}

EpubPacker::EpubPacker(TStream& out) : out_(out) {
  ExportFile mimetype{"mimetype", kEpubMimetype, false};
  add(std::move(mimetype));
}

void EpubPacker::write(const std::string& bytes) {
  out_.WriteBuffer(bytes.data(), bytes.size());
  position_ += bytes.size();
}

void EpubPacker::add(ExportFile&& file) {
  PrepareMember(file);
  Entry e{file.path, file.crc, file.size, file.bytes.size(), position_, static_cast<std::uint16_t>(file.deflated ? 8 : 0)};
  const bool big = e.size >= k32 || e.packedSize >= k32;
  std::string header;
  put32(header, 0x04034b50);
  put16(header, big ? 45 : 20);
  put16(header, kFlagUtf8);
  put16(header, e.method);
  put16(header, kDosTime);
  put16(header, kDosDate);
  put32(header, e.crc);
  put32(header, big ? k32 : static_cast<std::uint32_t>(e.packedSize));
  put32(header, big ? k32 : static_cast<std::uint32_t>(e.size));
  put16(header, static_cast<std::uint32_t>(e.name.size()));
  put16(header, big ? 20 : 0);
  header += e.name;
  if (big) {
    put16(header, 1);
    put16(header, 16);
    put64(header, e.size);
    put64(header, e.packedSize);
  }
  write(header);
  write(file.bytes);
  entries_.push_back(std::move(e));
}

void EpubPacker::finish() {
  const std::uint64_t directoryStart = position_;
  std::string dir;
  for (const Entry& e : entries_) {
    const bool sizes64 = e.size >= k32 || e.packedSize >= k32, offset64 = e.offset >= k32;
    std::string extra;
    if (sizes64) {
      put64(extra, e.size);
      put64(extra, e.packedSize);
    }
    if (offset64) put64(extra, e.offset);
    put32(dir, 0x02014b50);
    put16(dir, (3 << 8) | 45);  // made on Unix
    put16(dir, (sizes64 || offset64) ? 45 : 20);
    put16(dir, kFlagUtf8);
    put16(dir, e.method);
    put16(dir, kDosTime);
    put16(dir, kDosDate);
    put32(dir, e.crc);
    put32(dir, sizes64 ? k32 : static_cast<std::uint32_t>(e.packedSize));
    put32(dir, sizes64 ? k32 : static_cast<std::uint32_t>(e.size));
    put16(dir, static_cast<std::uint32_t>(e.name.size()));
    put16(dir, extra.empty() ? 0 : static_cast<std::uint32_t>(extra.size() + 4));
    put16(dir, 0);  // comment
    put16(dir, 0);  // disk
    put16(dir, 0);  // internal attributes
    put32(dir, 0100644u << 16);
    put32(dir, offset64 ? k32 : static_cast<std::uint32_t>(e.offset));
    dir += e.name;
    if (!extra.empty()) {
      put16(dir, 1);
      put16(dir, static_cast<std::uint32_t>(extra.size()));
      dir += extra;
    }
    if (dir.size() > (1u << 20)) {
      write(dir);
      dir.clear();
    }
  }
  write(dir);
  const std::uint64_t directorySize = position_ - directoryStart;
  const std::uint64_t count = entries_.size();
  const bool zip64 = count >= 0xFFFF || directorySize >= k32 || directoryStart >= k32;
  std::string end;
  if (zip64) {
    const std::uint64_t zip64End = position_;
    put32(end, 0x06064b50);
    put64(end, 44);
    put16(end, 45);
    put16(end, 45);
    put32(end, 0);
    put32(end, 0);
    put64(end, count);
    put64(end, count);
    put64(end, directorySize);
    put64(end, directoryStart);
    put32(end, 0x07064b50);
    put32(end, 0);
    put64(end, zip64End);
    put32(end, 1);
  }
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put32(end, zip64 ? k32 : static_cast<std::uint32_t>(directorySize));
  put32(end, zip64 ? k32 : static_cast<std::uint32_t>(directoryStart));
  put16(end, 0);
  write(end);
}

}  // namespace brenquil::exporting
