// The value of a host call or the host's error number. The value cannot be read before the error
// has been looked at (ok() or error()): a debug build stops at such a read. value_or() reads it
// either way.
#pragma once

#include <cassert>
#include <utility>

#include "host/host_error.h"

namespace quendal::host {

template <class T>
class [[nodiscard]] HostResult {
 public:
  HostResult(HostError error, T value) : error_(std::move(error)), value_(std::move(value)) {}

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
  T value_or(T otherwise) && { return error_ == kOk ? std::move(value_) : std::move(otherwise); }

 private:
  HostError error_;
  T value_;
  mutable bool checked_ = false;
};

}  // namespace quendal::host
