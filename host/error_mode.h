// Continue-on-error mode: a routine is a straight list of steps; a step whose host call fails is
// skipped, its error number is remembered until the routine clears it, and explicit tests of that
// number decide what follows. A step whose failure nothing depends on is no step of the mode: it
// is dropped by name (IgnoreHostError).
#pragma once

#include <optional>
#include <utility>

#include "host/host_automation.h"

namespace quendal {

class ErrorMode {
 public:
  // The value of a step that succeeded; nothing (and the error remembered) when it failed.
  template <class T>
  [[nodiscard]] std::optional<T> Take(host::HostResult<T> r) {
    if (!r.ok()) {
      error_ = r.error();
      return std::nullopt;
    }
    return std::move(r).value();
  }
  // True when the step succeeded; its error remembered when not.
  [[nodiscard]] bool Ok(host::HostError hr) {
    const bool ok = hr == host::kOk;
    if (!ok) error_ = std::move(hr);
    return ok;
  }
  // The last error remembered, with the host's text where it gave one.
  const host::HostError& error() const { return error_; }
  void Clear() { error_ = host::kOk; }

 private:
  host::HostError error_ = host::kOk;
};

}  // namespace quendal
