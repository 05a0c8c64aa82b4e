#include "archive/block_pipeline.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brenquil {
namespace {

std::atomic<unsigned> gBlockThreads{0};

// Block buffers (up to a few MiB) are made on one thread and freed on another. With the
// allocator's adaptive settings each free hands the pages back and the next block faults
// them in again, which costs more than the second core gains. Keeping buffers below 4 MiB
// in the arenas, and letting up to 16 MiB stay free there, holds the pages of the blocks in
// flight. Set once, when blocks are first coded on several threads.
void keepBlockBuffersInArenas() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
  });
#endif
}

}  // namespace

unsigned BlockThreadCount() {
  const unsigned setting = gBlockThreads.load();
  if (setting != 0) return setting;
  // The core count is read from the system on every call, which costs more than coding a small
  // member: read it once.
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

void SetBlockThreadCount(unsigned threads) { gBlockThreads.store(threads); }

BlockWorkers::BlockWorkers(unsigned threads) {
  keepBlockBuffersInArenas();
  threads_.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
  } catch (...) {
    stop();  // the threads already started must not outlive a half-made pool
    throw;
  }
}

BlockWorkers::~BlockWorkers() { stop(); }

void BlockWorkers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void BlockWorkers::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void BlockWorkers::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace brenquil
