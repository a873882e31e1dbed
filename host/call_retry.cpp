#include "host/call_retry.h"

#include <algorithm>
#include <thread>

namespace quendal::host {

bool IsRejected(HResult error) { return error == kCallRejected || error == kRetryLater; }

CallRetry::CallRetry(const RetryTimes& times) : times_(times) {}

std::chrono::milliseconds CallRetry::BackOff(std::chrono::milliseconds elapsed) const {
  // Half the time waited so far: the first pause at first, growing with each pause, at most 500 ms.
  const std::chrono::milliseconds longest(500);
  return std::clamp(elapsed / 2, std::min(times_.firstPause, longest), longest);
}

std::chrono::milliseconds CallRetry::Pause(std::chrono::milliseconds elapsed,
                                           std::chrono::nanoseconds left) const {
  return std::min(BackOff(elapsed), std::chrono::ceil<std::chrono::milliseconds>(left));
}

std::optional<std::chrono::milliseconds> CallRetry::FilterRetryPause(std::chrono::milliseconds elapsed) {
  if (elapsed >= times_.callDeadline || waitedOut_) return std::nullopt;
  if (callEnd_ && Clock::now() >= *callEnd_) return std::nullopt;
  const std::chrono::milliseconds pause = std::max(BackOff(elapsed), std::chrono::milliseconds(100));
  filterPaused_ += pause;
  return pause;
}

HResult CallRetry::SendWhileRejected(const std::function<HResult()>& send) {
  const Clock::time_point start = Clock::now();
  // The call's own deadline, or what is left of the budget when that is less.
  const Clock::duration left =
      std::max(Clock::duration::zero(), Clock::duration(times_.waitBudget) - waited_);
  const Clock::time_point end = start + std::min<Clock::duration>(times_.callDeadline, left);
  callEnd_ = end;
  for (;;) {
    // A rejected call was not executed by the host, so sending it again is safe: nothing happens
    // twice.
    const Clock::time_point attempt = Clock::now();
    // The filter's pauses of earlier attempts lie within attempt - start already.
    filterPaused_ = Clock::duration::zero();
    const HResult error = send();
    const Clock::time_point now = Clock::now();
    if (!IsRejected(error)) {
      // The rejections before this attempt were waiting, and so were the filter's pauses within
      // it; the rest of the attempt was the host's work.
      waited_ += attempt - start + filterPaused_;
      callEnd_.reset();
      return error;
    }
    if (waitedOut_ || now >= end) {
      waited_ += now - start;
      waitedOut_ = true;
      callEnd_.reset();
      return error;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    std::this_thread::sleep_for(Pause(elapsed, end - now));
  }
}

}  // namespace quendal::host
