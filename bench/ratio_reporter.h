#pragma once

// A console reporter that also remembers every figure, so a benchmark program can print
// ratios of figures measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brenquil::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }

  // Throughput ratio: how fast `figure` is relative to `baseline` (1.0 = same speed).
  void PrintRatio(const std::string& label, const std::string& figure, const std::string& baseline,
                  double target = 0) const {
    const auto f = seconds_.find(figure), b = seconds_.find(baseline);
    if (f == seconds_.end() || b == seconds_.end()) return;
    const double ratio = b->second / f->second;
    std::printf("%-58s %6.2f", label.c_str(), ratio);
    if (target > 0) std::printf("   (target >= %.2f: %s)", target, ratio >= target ? "met" : "NOT met");
    std::printf("\n");
  }
  void PrintSeconds(const std::string& label, const std::string& figure, double scale, const char* unit) const {
    const auto f = seconds_.find(figure);
    if (f != seconds_.end()) std::printf("%-58s %8.2f %s\n", label.c_str(), f->second * scale, unit);
  }
  static void PrintMachine() {
    std::printf("\ncores: %u\n", std::thread::hardware_concurrency());
  }

 private:
  std::map<std::string, double> seconds_;  // seconds per iteration
};

}  // namespace brenquil::bench
