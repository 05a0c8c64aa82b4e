#pragma once

#include <string>

#include "archive/stream.h"

namespace brenquil::test {

// A memory stream whose Nth write transfers nothing (failAt 0: none fails).
class FailingStream : public TMemoryStream {
 public:
  FailingStream() = default;
  explicit FailingStream(std::string bytes) : TMemoryStream(std::move(bytes)) {}
  int failAt = 0;
  int writes = 0;
  std::size_t Write(const void* buffer, std::size_t count) override {
    if (++writes == failAt) return 0;
    return TMemoryStream::Write(buffer, count);
  }
};

}  // namespace brenquil::test
