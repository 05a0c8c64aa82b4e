#pragma once

// A console reporter that keeps each benchmark's seconds per iteration by function name, so a
// table can be printed from the figures of the run that just ended.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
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

}  // namespace brenquil::bench
