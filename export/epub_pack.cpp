/*
 * Writes an EPUB as a ZIP archive whose member bytes first go to a temporary spool file that is
 * already unlinked. The constructor opens one update and stores "mimetype" as the first member.
 * Each add() appends one member's bytes to the spool and registers a Window over them; finish()
 * ends the update, which reads every Window back into the output. A packer destroyed with the
 * update still open cancels it.
 */
#include "export/epub_pack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "archive/stream.h"
#include "export/page_frame.h"

namespace brenquil::exporting {
namespace {

// Every member gets the same time (2000-01-01 00:00 UTC): the same book gives the same bytes.
constexpr std::int64_t kMemberTime = 946684800;
constexpr std::uint32_t kArchiveBit = 0x20;
// Text deflates at zip's default level; pictures (already packed) and attachments are stored.
constexpr unsigned kTextMode = 6;

}  // namespace

// A member's bytes in the spool file, read back by the commit.
class EpubPacker::Window : public TStream {
 public:
  // A read-only view of `size` bytes of the spool starting at `start`; its position is its own and
  // begins at 0.
  Window(int fd, std::uint64_t start, std::uint64_t size) : fd_(fd), start_(start), size_(size) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count && position_ < size_) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, size_ - position_));
      // pread takes the offset explicitly, so windows share one descriptor without a common file
      // offset: start 100 at position 10 reads byte 110.
      const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, want, static_cast<off_t>(start_ + position_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EFReadError("the EPUB's temporary file", std::strerror(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
      position_ += static_cast<std::uint64_t>(n);
    }
    return done;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    const std::int64_t base = origin == SeekOrigin::Beginning ? 0
                              : origin == SeekOrigin::Current ? static_cast<std::int64_t>(position_)
                                                              : static_cast<std::int64_t>(size_);
    // A seek before the start clamps to 0; a position past the end is kept, and Read then returns
    // 0.
    position_ = static_cast<std::uint64_t>(std::max<std::int64_t>(0, base + offset));
    return static_cast<std::int64_t>(position_);
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(size_); }
  void SetSize(std::int64_t) override { throw EStreamError("a spooled member cannot change its size"); }

 private:
  int fd_;
  std::uint64_t start_, size_, position_ = 0;
};

EpubPacker::EpubPacker(TStream& out) {
  // mkstemp rewrites the trailing XXXXXX in place, so `pattern` then names the real file that is
  // unlinked below.
  std::string pattern = (std::filesystem::temp_directory_path() / "brenquil-epub-XXXXXX").string();
  spool_.reset(::mkstemp(pattern.data()));
  if (!spool_.valid()) throw EFCreateError(pattern, std::strerror(errno));
  ::unlink(pattern.c_str());  // gone with the descriptor, whatever happens
  zip_.MemberFormat = mfStandard;
  zip_.OpenArchive(out, true);
  zip_.BeginUpdate();
  // Mode 0 stores, so "mimetype" goes in uncompressed.
  zip_.SetCompressionMode(0);
  zip_.AddFromString("mimetype", kEpubMimetype, kArchiveBit, kMemberTime);
}

EpubPacker::~EpubPacker() {
  // An export that failed leaves the update open: it is dropped, not committed.
  if (zip_.Active() && zip_.UpdateCount() > 0) zip_.CancelUpdate();
  zip_.CloseArchive();
}

void EpubPacker::add(ExportFile&& file) {
  std::size_t done = 0;
  while (done < file.bytes.size()) {
    // Bytes go at `spooled_`, the spool's current length; the loop also finishes partial writes.
    const ssize_t n = ::pwrite(spool_.get(), file.bytes.data() + done, file.bytes.size() - done,
                               static_cast<off_t>(spooled_ + done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress is reported as ENOSPC.
    if (n <= 0) throw EFWriteError("the EPUB's temporary file", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  // The window takes the offset before `spooled_` advances; unique_ptr keeps each Window at a
  // fixed address while the vector grows, because the archive reads it back at the commit.
  windows_.push_back(std::make_unique<Window>(spool_.get(), spooled_, file.bytes.size()));
  spooled_ += file.bytes.size();
  // The mode is set per member just before it is added: `packed` members deflate and the rest are
  // stored.
  zip_.SetCompressionMode(file.packed ? kTextMode : 0);
  zip_.AddFromStream(file.path, *windows_.back(), 0, 0, kArchiveBit, kMemberTime);
}

void EpubPacker::finish() {
  zip_.EndUpdate();
  zip_.Close();
}

}  // namespace brenquil::exporting
