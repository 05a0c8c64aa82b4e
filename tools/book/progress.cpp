/*
 * Draws and erases ProgressLine's single line on stderr. Each update takes the mutex and calls
 * drawLocked, which works out the fraction, waits out the start delay, limits redraws to one per
 * 100 ms, and rewrites the line after a carriage return. shownWidth_ records what is on screen, so
 * a shorter line can pad over a longer one and clear can blank exactly that width.
 */
#include "tools/book/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brenquil::tool {

namespace {

// The test suite's switch: "1" shows the line without a terminal and without the delay.
bool forced() {
  const char* value = std::getenv("BRENQUIL_BOOK_PROGRESS");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

// enabled_ is fixed here; when false, every update and clear returns before locking and writes
// nothing.
ProgressLine::ProgressLine(std::string action, std::uint64_t total, bool quiet)
    : action_(std::move(action)),
      total_(total),
      enabled_(!quiet && (forced() || ::isatty(STDERR_FILENO))),
      delay_(forced() ? Clock::duration::zero() : std::chrono::seconds(1)),
      start_(Clock::now()) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::set(std::uint64_t done) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = done;
  drawLocked();
}

void ProgressLine::setFraction(double fraction, std::uint64_t bytes) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  fraction_ = fraction;
  done_ = bytes;
  drawLocked();
}

void ProgressLine::add(std::uint64_t bytes) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  done_ += bytes;
  drawLocked();
}

void ProgressLine::drawLocked() {
  const std::uint64_t done = done_;
  // A fraction that has been set wins, capped at 1. Otherwise the fraction is bytes done over the
  // total, capped so an overrun still shows 100%. With total 0 and no fraction, -1 selects the
  // megabyte form. For example, 250 MB of 1,000 MB gives 0.25, drawn as 25%.
  const double fraction = fraction_ >= 0 ? std::min(fraction_, 1.0)
                          : total_ > 0   ? static_cast<double>(std::min(done, total_)) / static_cast<double>(total_)
                                         : -1.0;
  const Clock::time_point now = Clock::now();
  if (now - start_ < delay_) return;
  // A few updates a second are readable; more only cost time.
  if (shownWidth_ > 0 && now - lastDraw_ < std::chrono::milliseconds(100) && fraction < 1.0) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double mbPerSecond = seconds > 0 ? static_cast<double>(done) / 1e6 / seconds : 0.0;
  char line[160];
  int n = 0;
  if (fraction >= 0) {
    n = std::snprintf(line, sizeof line, "%s %3.0f%%  %.1f MB/s", action_.c_str(), 100.0 * fraction, mbPerSecond);
  } else {
    n = std::snprintf(line, sizeof line, "%s %.1f MB  %.1f MB/s", action_.c_str(), static_cast<double>(done) / 1e6,
                      mbPerSecond);
  }
  if (n < 0) return;
  // snprintf returns the length it wanted, which can exceed the buffer, so the copy is cut to what
  // was actually written.
  std::string text = "\r" + std::string(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
  const std::size_t width = text.size() - 1;
  if (width < shownWidth_) text += std::string(shownWidth_ - width, ' ');  // wipe a longer line before
  shownWidth_ = width;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void ProgressLine::clear() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shownWidth_ == 0) return;
  std::fputs(("\r" + std::string(shownWidth_, ' ') + "\r").c_str(), stderr);
  std::fflush(stderr);
  shownWidth_ = 0;
}

}  // namespace brenquil::tool
