// Calls a busy application turns away. While it is busy (a modal dialog, a long recompute, its
// own start) an application's message filter rejects incoming calls without executing them; the
// transports send such a call again, with a short back-off, until one deadline per call and one
// budget of waiting per stretch of the run (the attachment, each document's pass, the end).
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "host/error_numbers.h"

namespace quendal::host {

// RPC_E_CALL_REJECTED or RPC_E_SERVERCALL_RETRYLATER.
bool IsRejected(HResult error);

// How long rejected calls are waited for. The program has no setting for them; tests shorten
// them.
struct RetryTimes {
  // How long one call is sent again before its rejection counts as its failure.
  std::chrono::milliseconds callDeadline{60000};
  // How long one stretch of the run may spend sending rejected calls again, over all its calls.
  std::chrono::milliseconds waitBudget{120000};
  // The first pause before a rejected call is sent again; the pauses rise from it to 500 ms.
  std::chrono::milliseconds firstPause{50};
};

// The wait accounting of one run: what its calls have waited, and whether a call has waited the
// host out.
class CallRetry {
 public:
  explicit CallRetry(const RetryTimes& times = {});
  CallRetry(const CallRetry&) = delete;
  CallRetry& operator=(const CallRetry&) = delete;

  const RetryTimes& times() const { return times_; }

  // The pause before sending again, after `elapsed` of rejections: half of it, from the first
  // pause (50 ms) up to 500 ms.
  std::chrono::milliseconds BackOff(std::chrono::milliseconds elapsed) const;
  // The pause actually taken: the back-off, cut to what is left of the call's time (rounded up,
  // so that the last stretch is not sent again and again without a pause).
  std::chrono::milliseconds Pause(std::chrono::milliseconds elapsed, std::chrono::nanoseconds left) const;

  // What the program's COM message filter answers when Windows asks whether to send a call again
  // that the host told to retry later, after `elapsed` of its rejections: the pause before
  // sending it, or nothing (give up) once the call's deadline or the budget is spent, or the host
  // is busy for good. Windows sends again at once for an answer under 100 ms, so the pause is
  // never shorter than that.
  std::optional<std::chrono::milliseconds> FilterRetryPause(std::chrono::milliseconds elapsed);

  // Runs send (one attempt of the call, returning its error number) until it comes back other
  // than rejected, or the call's deadline has passed since the first attempt, or the budget of
  // rejections is spent; returns the last attempt's error. A call that ends rejected that way has
  // waited the host out: the host counts as busy for good from then on, and a later call it
  // rejects fails after its first attempt. No call the host takes afterwards changes that (a busy
  // host still serves look-ups, interface queries and releases), so a host that never comes back
  // holds a run for one deadline, not one per remaining call.
  HResult SendWhileRejected(const std::function<HResult()>& send);
  // Whether a rejected call has waited the host out (see SendWhileRejected).
  bool WaitedOut() const { return waitedOut_; }

  // A fresh budget for the next stretch of the run. A host waited out stays so.
  void NewBudget() { waited_ = Clock::duration::zero(); }

 private:
  using Clock = std::chrono::steady_clock;

  RetryTimes times_;
  // What the current stretch has spent so far sending rejected calls again.
  Clock::duration waited_ = Clock::duration::zero();
  // Set for good once a call ended rejected at its deadline or at the end of the budget.
  bool waitedOut_ = false;
  // While a call is being sent: the moment its waiting must end (for the COM message filter,
  // which Windows asks within one attempt).
  std::optional<Clock::time_point> callEnd_;
  // The pauses the COM message filter asked for within the current call: Windows waits them
  // inside one attempt, so they are waiting the attempt's own time does not show.
  Clock::duration filterPaused_ = Clock::duration::zero();
};

}  // namespace quendal::host
