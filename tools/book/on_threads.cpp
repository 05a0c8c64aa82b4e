/*
 * Spreads job(i) for i in 0..count-1 over threads that each take the next index from a shared
 * atomic counter, so faster threads do more jobs. A job's exception is kept, and the remaining
 * jobs still run.
 */
#include "tools/book/on_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace brenquil::tool {

void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto run = [&] {
    for (std::size_t i; (i = next++) < count;) {
      try {
        job(i);
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  try {
    // min(threads, count) - 1 helpers are started, so count 0 or threads 0 or 1 starts none and
    // the caller does everything.
    for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those running, this one included, do every job.
  }
  run();
  for (std::thread& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace brenquil::tool
