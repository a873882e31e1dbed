#include "host/call_retry.h"

#include <algorithm>
#include <thread>

namespace quendal::host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDeadline{60000};
constexpr std::chrono::milliseconds kBudget{120000};
std::chrono::milliseconds g_deadline = kDeadline;
std::chrono::milliseconds g_budget = kBudget;
// What the run has spent so far sending rejected calls again.
Clock::duration g_waited = Clock::duration::zero();
// Set for good once a call ended rejected at its deadline or at the end of the budget.
bool g_waitedOut = false;
// While a call is being sent: the moment its waiting must end (for the COM message filter, which
// Windows asks within one attempt).
std::optional<Clock::time_point> g_callEnd;
// The pauses the COM message filter asked for within the current call: Windows waits them inside
// one attempt, so they are waiting the attempt's own time does not show.
Clock::duration g_filterPaused = Clock::duration::zero();

}  // namespace

bool IsRejected(HResult error) { return error == kCallRejected || error == kRetryLater; }

std::chrono::milliseconds RejectedCallDeadline() { return g_deadline; }
std::chrono::milliseconds RejectedCallBudget() { return g_budget; }

bool RejectedCallsWaitedOut() { return g_waitedOut; }

std::chrono::milliseconds RejectedCallBackOff(std::chrono::milliseconds elapsed) {
  // Half the time waited so far: 50 ms at first, growing with each pause, at most 500 ms.
  return std::clamp(elapsed / 2, std::chrono::milliseconds(50), std::chrono::milliseconds(500));
}

std::chrono::milliseconds RejectedCallPause(std::chrono::milliseconds elapsed,
                                            std::chrono::nanoseconds left) {
  return std::min(RejectedCallBackOff(elapsed), std::chrono::ceil<std::chrono::milliseconds>(left));
}

std::optional<std::chrono::milliseconds> FilterRetryPause(std::chrono::milliseconds elapsed) {
  if (elapsed >= g_deadline || g_waitedOut) return std::nullopt;
  if (g_callEnd && Clock::now() >= *g_callEnd) return std::nullopt;
  const std::chrono::milliseconds pause =
      std::max(RejectedCallBackOff(elapsed), std::chrono::milliseconds(100));
  g_filterPaused += pause;
  return pause;
}

HResult SendWhileRejected(const std::function<HResult()>& send) {
  const Clock::time_point start = Clock::now();
  // The call's own deadline, or what is left of the run's budget when that is less.
  const Clock::duration left = std::max(Clock::duration::zero(), g_budget - g_waited);
  const Clock::time_point end = start + std::min<Clock::duration>(g_deadline, left);
  g_callEnd = end;
  for (;;) {
    // A rejected call was not executed by the host, so sending it again is safe: nothing happens
    // twice.
    const Clock::time_point attempt = Clock::now();
    // The filter's pauses of earlier attempts lie within attempt - start already.
    g_filterPaused = Clock::duration::zero();
    const HResult error = send();
    const Clock::time_point now = Clock::now();
    if (!IsRejected(error)) {
      // The rejections before this attempt were waiting, and so were the filter's pauses within
      // it; the rest of the attempt was the host's work.
      g_waited += attempt - start + g_filterPaused;
      g_callEnd.reset();
      return error;
    }
    if (g_waitedOut || now >= end) {
      g_waited += now - start;
      g_waitedOut = true;
      g_callEnd.reset();
      return error;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    std::this_thread::sleep_for(RejectedCallPause(elapsed, end - now));
  }
}

void SetRejectedCallDeadlineForTesting(std::chrono::milliseconds deadline, std::chrono::milliseconds budget) {
  g_deadline = deadline.count() > 0 ? deadline : kDeadline;
  g_budget = budget.count() > 0 ? budget : kBudget;
  g_waited = Clock::duration::zero();
  g_waitedOut = false;
  g_callEnd.reset();
  g_filterPaused = Clock::duration::zero();
}

}  // namespace quendal::host
