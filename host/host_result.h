// The value of a host call or the host's error number. The value cannot be read before the error
// has been looked at (ok() or error()), and the result cannot be dropped unlooked at: a debug
// build stops at such a read and at the end of an unchecked result. value_or() reads it either
// way. An error dropped on purpose is dropped by IgnoreHostError, which names why.
#pragma once

#include <cassert>
#include <utility>

#include "host/host_error.h"

namespace quendal::host {

template <class T>
class [[nodiscard]] HostResult {
 public:
  HostResult(HostError error, T value) : error_(std::move(error)), value_(std::move(value)) {}
  // A copy is checked as the original is; a result moved from needs no more checking.
  HostResult(const HostResult&) = default;
  HostResult(HostResult&& other) noexcept
      : error_(std::move(other.error_)), value_(std::move(other.value_)), checked_(other.checked_) {
    other.checked_ = true;
  }
  HostResult& operator=(const HostResult&) = delete;
  HostResult& operator=(HostResult&&) = delete;
  ~HostResult() { assert(checked_ && "a host call's result dropped before its error was checked"); }

  bool ok() const {
    checked_ = true;
    return error_ == kOk;
  }
  const HostError& error() const {
    checked_ = true;
    return error_;
  }
  T& value() & {
    assert(checked_ && error_ == kOk && "a host call's value read before its error was checked");
    return value_;
  }
  const T& value() const& {
    assert(checked_ && error_ == kOk && "a host call's value read before its error was checked");
    return value_;
  }
  T&& value() && {
    assert(checked_ && error_ == kOk && "a host call's value read before its error was checked");
    return std::move(value_);
  }
  T value_or(T otherwise) && {
    checked_ = true;
    return error_ == kOk ? std::move(value_) : std::move(otherwise);
  }

 private:
  HostError error_;
  T value_;
  mutable bool checked_ = false;
};

// Drops a host call's error on purpose; why says, for the reader, why nothing depends on it.
inline void IgnoreHostError(const HostError& error, const char* why) {
  static_cast<void>(error);
  static_cast<void>(why);
}
template <class T>
void IgnoreHostError(HostResult<T>&& result, const char* why) {
  static_cast<void>(why);
  static_cast<void>(result.error());
}

}  // namespace quendal::host
