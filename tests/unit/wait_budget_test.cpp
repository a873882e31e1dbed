// The run's budget for waiting on a busy host counts only the waiting: the time a call spends
// being served is the host's work, however long, and leaves the budget untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/call_retry.h"
#include "host/error_numbers.h"
#include "support/rejected_call_limits.h"

namespace quendal::testing {
namespace {

using std::chrono::milliseconds;

TEST(WaitBudget, TheHostsOwnWorkIsNoWaiting) {
  ShortRejectedCallLimits limits(milliseconds(60000), milliseconds(100));
  // A call the host takes longer than the whole budget to serve, and serves.
  int slowAttempts = 0;
  EXPECT_EQ(limits.retry().SendWhileRejected([&] {
    ++slowAttempts;
    std::this_thread::sleep_for(milliseconds(150));
    return host::kOk;
  }),
            host::kOk);
  EXPECT_EQ(slowAttempts, 1);
  EXPECT_FALSE(limits.retry().WaitedOut());

  // Then a call turned away once: the budget is still there for it.
  int attempts = 0;
  EXPECT_EQ(
      limits.retry().SendWhileRejected([&] { return ++attempts == 1 ? host::kCallRejected : host::kOk; }),
      host::kOk);
  EXPECT_EQ(attempts, 2);
  EXPECT_FALSE(limits.retry().WaitedOut());
}

}  // namespace
}  // namespace quendal::testing
