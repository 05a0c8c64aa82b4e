#pragma once

#include <optional>

#include "base/error.h"

namespace brenquil::test {

// The kind of the Error `f` throws; nullopt when it returns. Anything else it throws passes.
template <class F>
std::optional<ErrorKind> ThrownKind(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.kind();
  }
  return std::nullopt;
}

}  // namespace brenquil::test
