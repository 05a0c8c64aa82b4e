#pragma once

#include <cstddef>
#include <functional>

namespace brenquil::tool {

// Calls job(0) ... job(count - 1) on `threads` threads, this one among them, each index once;
// the first exception a job throws is rethrown once all threads are done.
void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job);

}  // namespace brenquil::tool
