// The limits on waiting for a host that turns calls away, shortened for a test of this process:
// a wait accounting of its own, nothing waited yet. The one place the tests make the gateway's
// wait, so that only this changes when the way it is made does.
#pragma once

#include <chrono>

#include "host/call_retry.h"

namespace quendal::testing {

class ShortRejectedCallLimits {
 public:
  ShortRejectedCallLimits(std::chrono::milliseconds deadline, std::chrono::milliseconds budget)
      : retry_(Times(deadline, budget)) {}
  ShortRejectedCallLimits(const ShortRejectedCallLimits&) = delete;
  ShortRejectedCallLimits& operator=(const ShortRejectedCallLimits&) = delete;

  host::CallRetry& retry() { return retry_; }

 private:
  static host::RetryTimes Times(std::chrono::milliseconds deadline, std::chrono::milliseconds budget) {
    host::RetryTimes times;
    times.callDeadline = deadline;
    times.waitBudget = budget;
    return times;
  }
  host::CallRetry retry_;
};

}  // namespace quendal::testing
