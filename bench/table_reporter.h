#pragma once

// What the tables of bench/run share: a console reporter that keeps each benchmark's seconds per
// iteration by function name, so a table can be printed from the figures of the run that just
// ended, and the measure of the cores the run gets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace brenquil::bench {

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
        seconds_[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  double seconds(const std::string& name) const {
    const auto f = seconds_.find(name);
    return f == seconds_.end() ? 0 : f->second;
  }

 private:
  std::map<std::string, double> seconds_;
};


// Pure arithmetic on `threads` threads, the same amount on each: how many cores this process
// actually gets at the moment, which every absolute time and all-cores figure depends on (the
// machine is shared).
inline void Spin(benchmark::State& state, unsigned threads) {
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i)
      workers.emplace_back([] {
        std::uint64_t x = 88172645463325252ull;
        for (int k = 0; k < 100000000; ++k) {
          x ^= x << 13;
          x ^= x >> 7;
          x ^= x << 17;
        }
        benchmark::DoNotOptimize(x);
      });
    for (auto& w : workers) w.join();
  }
}

}  // namespace brenquil::bench
