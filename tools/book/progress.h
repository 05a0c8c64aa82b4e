#pragma once

// One line on stderr that a long operation updates in place: what it does, the percentage
// done and the speed. It appears only on a terminal, only once the operation has run for about
// a second, and never with -q; a pipe or a log file never sees it.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace brenquil::tool {

class ProgressLine {
 public:
  // `total` in bytes (0: unknown, no percentage). `quiet`: the command's -q.
  ProgressLine(std::string action, std::uint64_t total, bool quiet);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Bytes done so far, absolute or added; safe from any thread.
  void set(std::uint64_t done);
  void add(std::uint64_t bytes);
  // For work that is not counted in bytes: the part done, and the bytes made so far.
  void setFraction(double fraction, std::uint64_t bytes);
  // Removes the line (for a message that must start on a clean line).
  void clear();
  bool enabled() const { return enabled_; }

 private:
  void drawLocked();

  using Clock = std::chrono::steady_clock;
  std::string action_;
  std::uint64_t total_;
  bool enabled_;
  Clock::duration delay_;
  Clock::time_point start_;
  Clock::time_point lastDraw_{};
  std::uint64_t done_ = 0;
  double fraction_ = -1;  // below 0: done_ of total_
  std::size_t shownWidth_ = 0;
  std::mutex mutex_;
};

}  // namespace brenquil::tool
