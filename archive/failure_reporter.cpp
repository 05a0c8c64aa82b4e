/*
 * Keeps one process-wide reporter pointer behind a mutex. ReportFailure holds that mutex for the
 * whole report, so SetFailureReporter waits until a running report ends. A missing or throwing
 * reporter falls back to stderr.
 */
#include "archive/failure_reporter.h"

#include <cstdio>
#include <mutex>

namespace brenquil {
namespace {

std::mutex gMutex;  // held while a report runs, so a reporter is never called once replaced
FailureReporter* gReporter = nullptr;

void toStderr(const std::string& what, const std::exception* why) {
  if (why) std::fprintf(stderr, "%s: %s\n", what.c_str(), why->what());
  else std::fprintf(stderr, "%s\n", what.c_str());
}

}  // namespace

void SetFailureReporter(FailureReporter* reporter) {
  const std::lock_guard lock(gMutex);
  gReporter = reporter;
}

FailureReporter* GetFailureReporter() {
  const std::lock_guard lock(gMutex);
  return gReporter;
}

void ReportFailure(const std::string& what, const std::exception* why) noexcept {
  const std::lock_guard lock(gMutex);
  if (gReporter) {
    try {
      gReporter->reportFailure(what, why);
      return;
    } catch (...) {
    }
  }
  // Reached when no reporter is set or when the reporter threw.
  toStderr(what, why);
}

}  // namespace brenquil
