#pragma once

// Where the archive layer says a failure it cannot raise: the destructor of an archive nobody
// closed, whose close fails. The program chooses the place — the reader its notice line, the
// tool stderr — and without a choice it is stderr.
#include <exception>
#include <string>

namespace brenquil {

class FailureReporter {
 public:
  virtual ~FailureReporter() = default;
  // `what` says what failed ("Closing the archive \"a.bbg\" failed"); `why` is the exception
  // that stopped it, null when it was no std::exception. Called on whichever thread destroys
  // the archive, one report at a time.
  virtual void reportFailure(const std::string& what, const std::exception* why) = 0;
};

// Process-wide; not owned. nullptr goes back to stderr. Once it returns, the reporter it
// replaced is not called any more, so its owner may destroy it.
void SetFailureReporter(FailureReporter* reporter);
FailureReporter* GetFailureReporter();

// Hands a failure to the reporter; without one writes "<what>: <why>" (or "<what>") and a line
// feed to stderr. Never throws: a reporter that does is answered with stderr.
void ReportFailure(const std::string& what, const std::exception* why) noexcept;

}  // namespace brenquil
