#include "host/call_retry.h"

#include <algorithm>
#include <thread>

namespace quendal::host {
namespace {

constexpr std::chrono::milliseconds kDeadline{60000};
std::chrono::milliseconds g_deadline = kDeadline;
// Set when a call was turned away for its whole deadline; cleared when the host takes a call.
bool g_waitedOut = false;

}  // namespace

bool IsRejected(HResult error) { return error == kCallRejected || error == kRetryLater; }

std::chrono::milliseconds RejectedCallDeadline() { return g_deadline; }

bool RejectedCallsWaitedOut() { return g_waitedOut; }

std::chrono::milliseconds RejectedCallBackOff(std::chrono::milliseconds elapsed) {
  // Half the time waited so far: 50 ms at first, growing with each pause, at most 500 ms.
  return std::clamp(elapsed / 2, std::chrono::milliseconds(50), std::chrono::milliseconds(500));
}

std::optional<std::chrono::milliseconds> FilterRetryPause(std::chrono::milliseconds elapsed) {
  if (elapsed >= g_deadline || g_waitedOut) return std::nullopt;
  return std::max(RejectedCallBackOff(elapsed), std::chrono::milliseconds(100));
}

HResult SendWhileRejected(const std::function<HResult()>& send) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + g_deadline;
  for (;;) {
    // A rejected call was not executed by the host, so sending it again is safe: nothing happens
    // twice.
    const HResult error = send();
    if (!IsRejected(error)) {
      g_waitedOut = false;
      return error;
    }
    const Clock::time_point now = Clock::now();
    if (g_waitedOut) return error;
    if (now >= deadline) {
      g_waitedOut = true;
      return error;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    // Rounded up: a pause cut short of the deadline would leave a last stretch under a millisecond
    // in which the call is sent again and again without any pause.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(RejectedCallBackOff(elapsed), left));
  }
}

void SetRejectedCallDeadlineForTesting(std::chrono::milliseconds deadline) {
  g_deadline = deadline.count() > 0 ? deadline : kDeadline;
  g_waitedOut = false;
}

}  // namespace quendal::host
