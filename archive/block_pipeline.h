#pragma once

// Independent jobs run on worker threads while their results are taken back in the order
// they were handed in. Blocks of a member are coded this way: the caller reads and writes
// the archive on its own thread, the workers only transform bytes.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brenquil {

// Threads used to code the blocks of one member: the setting, or the hardware's core count
// when the setting is 0. One thread means the serial path.
unsigned BlockThreadCount();
void SetBlockThreadCount(unsigned threads);  // 0: every core

// A fixed set of threads taking jobs from one queue.
class BlockWorkers {
 public:
  explicit BlockWorkers(unsigned threads);
  ~BlockWorkers();  // jobs not yet started are dropped; running ones finish
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;
  void post(std::function<void()> job);

 private:
  void run();
  void stop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Jobs in flight, at most `limit` of them, taken back oldest first.
template <class T>
class OrderedJobs {
 public:
  OrderedJobs(unsigned threads, std::size_t limit) : workers_(threads), limit_(limit) {}
  ~OrderedJobs() {
    // Jobs hold references into the caller's frame only through their own captures, but
    // wait anyway so no job outlives the member it belongs to.
    for (auto& f : inFlight_)
      if (f.valid()) f.wait();
  }
  bool full() const { return inFlight_.size() >= limit_; }
  bool empty() const { return inFlight_.empty(); }
  void push(std::function<T()> job) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(job));
    inFlight_.push_back(task->get_future());
    workers_.post([task] { (*task)(); });
  }
  // A job that is already done: keeps its place in the order without a thread.
  void pushReady(T value) {
    std::promise<T> p;
    p.set_value(std::move(value));
    inFlight_.push_back(p.get_future());
  }
  // Waits for the oldest job; its exception, if any, is thrown here.
  T popFront() {
    std::future<T> f = std::move(inFlight_.front());
    inFlight_.pop_front();
    return f.get();
  }

 private:
  BlockWorkers workers_;
  std::size_t limit_;
  std::deque<std::future<T>> inFlight_;
};

}  // namespace brenquil
