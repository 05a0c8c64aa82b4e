#include "book/core/toc_packer.h"

#include "archive/block_codec.h"

namespace brenquil {
namespace {
constexpr int kPackLevel = 1;  // the fast one: the whole text is packed while the book opens
// Pieces waiting for the packing thread before the caller packs one itself: 1 MiB of text.
constexpr std::size_t kBacklog = 16;
}  // namespace

std::string PackTocPiece(std::string_view piece) {
  std::string packed = ZLIBCompressBuf(piece, kPackLevel);
  packed.shrink_to_fit();  // the coder's room is the worst case, several times what it wrote
  return packed;
}

TocPiecePacker::TocPiecePacker() : thread_([this] { run(); }) {}

TocPiecePacker::~TocPiecePacker() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;  // pieces still queued are dropped: the index is not wanted any more
  }
  wake_.notify_all();
  thread_.join();
}

bool TocPiecePacker::offer(std::size_t slot, std::string_view piece) {
  std::string raw;
  {
    const std::lock_guard lock(mutex_);
    if (queue_.size() >= kBacklog) return false;
    if (!spare_.empty()) {
      raw = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  raw.assign(piece);
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back({slot, std::move(raw)});
  }
  wake_.notify_one();
  return true;
}

std::vector<std::pair<std::size_t, std::string>> TocPiecePacker::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
  if (error_) std::rethrow_exception(error_);
  return std::move(done_);
}

void TocPiecePacker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string packed;
    std::exception_ptr error;
    try {
      packed = PackTocPiece(job.raw);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (error && !error_) error_ = error;
    done_.emplace_back(job.slot, std::move(packed));
    spare_.push_back(std::move(job.raw));
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace brenquil
