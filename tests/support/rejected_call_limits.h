// The limits on waiting for a host that turns calls away, shortened for a test of this process,
// and the real ones again when the test is done: the one place the tests reach the gateway's
// wait, so that only this changes when the way it is set does.
#pragma once

#include <chrono>

#include "host/call_retry.h"

namespace quendal::testing {

class ShortRejectedCallLimits {
 public:
  // A fresh run: nothing waited yet.
  ShortRejectedCallLimits(std::chrono::milliseconds deadline, std::chrono::milliseconds budget) {
    host::SetRejectedCallDeadlineForTesting(deadline, budget);
  }
  ~ShortRejectedCallLimits() { host::SetRejectedCallDeadlineForTesting(std::chrono::milliseconds(0)); }
  ShortRejectedCallLimits(const ShortRejectedCallLimits&) = delete;
  ShortRejectedCallLimits& operator=(const ShortRejectedCallLimits&) = delete;
};

}  // namespace quendal::testing
