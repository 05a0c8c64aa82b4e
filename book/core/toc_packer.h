#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace brenquil {

// A piece of table-of-contents text deflated as TocIndex keeps it.
std::string PackTocPiece(std::string_view piece);

// Deflates pieces on a thread of its own. Pieces come in with their place in the index and
// go out, packed, in any order.
class TocPiecePacker {
 public:
  TocPiecePacker();
  ~TocPiecePacker();
  TocPiecePacker(const TocPiecePacker&) = delete;
  TocPiecePacker& operator=(const TocPiecePacker&) = delete;

  // Queues `piece` as piece number `slot`; false when the thread is too far behind.
  bool offer(std::size_t slot, std::string_view piece);
  // Waits for every queued piece; the packed ones by their slots.
  std::vector<std::pair<std::size_t, std::string>> drain();

 private:
  struct Job {
    std::size_t slot;
    std::string raw;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  std::vector<std::string> spare_;  // buffers of packed jobs, for the next pieces
  std::vector<std::pair<std::size_t, std::string>> done_;
  std::exception_ptr error_;
  bool busy_ = false, closing_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace brenquil
