// A value or the Failure that kept it from being made. Its value cannot be read before its
// outcome has been looked at, and it cannot be dropped unlooked at either: a debug build stops at
// such a read, and at the end of a Result nobody checked, in the manner of LLVM's Expected<T>. A
// failure dropped on purpose is dropped by IgnoreFailure, which names why.
#pragma once

#include <cassert>
#include <optional>
#include <utility>

#include "messages/failure.h"

namespace quendal {

// The value of a Result that carries nothing but its success.
struct Done {};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}              // NOLINT: a value converts to its success
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: so does a failure
  // A copy is a Result of its own, to be checked as the original is; a Result moved from needs
  // no more checking.
  Result(const Result&) = default;
  Result(Result&& other) noexcept
      : value_(std::move(other.value_)), failure_(std::move(other.failure_)), checked_(other.checked_) {
    other.checked_ = true;
  }
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  ~Result() { assert(checked_ && "a Result dropped before its outcome was checked"); }

  bool ok() const {
    checked_ = true;
    return value_.has_value();
  }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(checked_ && value_ && "a Result's value read before its outcome was checked");
    return *value_;
  }
  const T& value() const& {
    assert(checked_ && value_ && "a Result's value read before its outcome was checked");
    return *value_;
  }
  T&& value() && {
    assert(checked_ && value_ && "a Result's value read before its outcome was checked");
    return std::move(*value_);
  }
  const Failure& failure() const {
    assert(checked_ && failure_ && "a Result's failure read before its outcome was checked");
    return *failure_;
  }

 private:
  std::optional<T> value_;
  std::optional<Failure> failure_;
  mutable bool checked_ = false;
};

using Status = Result<Done>;
inline Status Success() { return Done{}; }

// Drops result's outcome on purpose; why says, for the reader, why nothing depends on it.
template <class T>
void IgnoreFailure(Result<T>&& result, const char* why) {
  static_cast<void>(why);
  static_cast<void>(result.ok());
}

}  // namespace quendal
