/*
 * Reads the search index member into an IndexBytes block by extracting it through a TStream that
 * writes into that block. Room is reserved up front from the size the archive's directory gives,
 * capped at 256 MiB, so a normal extraction fills the block without moving it; more bytes than
 * reserved still fit, because each write grows the block.
 */
#include "search/core/index_member.h"

#include <algorithm>
#include <cstring>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "search/core/index_format.h"

namespace brenquil {
namespace {

// A stream whose bytes are an IndexBytes block. The extraction writes it front to back.
class IndexBytesStream : public TStream {
 public:
  explicit IndexBytesStream(IndexBytes& bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    // The position is clamped to the size, so a read at or past the end returns 0.
    const std::size_t n = std::min(count, bytes_.size() - std::min(position_, bytes_.size()));
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t Write(const void* buffer, std::size_t count) override {
    // A write after a seek past the end grows the block, and the gap before position_ is not
    // cleared here.
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    const std::int64_t base = origin == SeekOrigin::Beginning ? 0
                              : origin == SeekOrigin::Current ? static_cast<std::int64_t>(position_)
                                                              : Size();
    // A target before the start clamps to 0.
    position_ = static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
    return static_cast<std::int64_t>(position_);
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  void SetSize(std::int64_t size) override {
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(0, size));
    const std::size_t old = bytes_.size();
    bytes_.resize(n);
    // resize leaves new bytes uncleared, so growth through SetSize is zeroed here.
    if (n > old) std::memset(bytes_.data() + old, 0, n - old);
  }

 private:
  IndexBytes& bytes_;
  std::size_t position_ = 0;
};

// Room made in advance from the directory's word: a lying entry gets no more than this.
constexpr std::int64_t kMostInAdvance = 256 << 20;

}  // namespace

bool HasSearchIndexMember(TBaseArchiver& book) { return book.HasMember(kSearchIndexMember); }

IndexBytes ReadSearchIndexMember(TBaseArchiver& book) {
  TArcArchiveItem found;
  const bool present = book.FindFirst(kSearchIndexMember, found);
  // An entry claiming 1 GiB reserves only 256 MiB, and a negative size or a missing member
  // reserves nothing; a missing member then makes the extraction throw.
  const std::int64_t room = present ? std::clamp<std::int64_t>(found.UncompressedSize, 0, kMostInAdvance) : 0;
  IndexBytes bytes(static_cast<std::size_t>(room));
  IndexBytesStream stream(bytes);
  book.ExtractToStream(kSearchIndexMember, stream);  // throws when the member is missing
  return bytes;
}

}  // namespace brenquil
