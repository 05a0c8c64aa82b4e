#pragma once

// Where failure is an ordinary answer, not an exception: a value, or the Error that says why
// there is none. A partial result that keeps what was read before a failure carries a
// std::optional<Error> beside its data instead.
#include <optional>
#include <utility>
#include <variant>

#include "base/error.h"

namespace brenquil {

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}        // NOLINT: a value converts, as a return
  Result(Error error) : v_(std::move(error)) {}    // NOLINT: so does an error

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The value; throws the error when there is none.
  T& value() & {
    if (!ok()) throw std::get<1>(v_);
    return std::get<0>(v_);
  }
  const T& value() const& {
    if (!ok()) throw std::get<1>(v_);
    return std::get<0>(v_);
  }
  T&& value() && {
    if (!ok()) throw std::get<1>(v_);
    return std::get<0>(std::move(v_));
  }
  // Only when !ok().
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace brenquil
