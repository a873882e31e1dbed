// Calls a busy application turns away. While it is busy (a modal dialog, a long recompute, its
// own start) an application's message filter rejects incoming calls without executing them; the
// transports send such a call again, with a short back-off, until one deadline per call and one
// budget for the whole run.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "host/error_numbers.h"

namespace quendal::host {

// RPC_E_CALL_REJECTED or RPC_E_SERVERCALL_RETRYLATER.
bool IsRejected(HResult error);

// How long one call is sent again before its rejection counts as its failure: 60 s.
std::chrono::milliseconds RejectedCallDeadline();
// How long the whole run may spend sending rejected calls again, over all its calls: 120 s.
std::chrono::milliseconds RejectedCallBudget();
// The pause before sending again, after `elapsed` of rejections: about 50 ms, rising to 500 ms.
std::chrono::milliseconds RejectedCallBackOff(std::chrono::milliseconds elapsed);
// The pause actually taken: the back-off, cut to what is left of the call's time (rounded up,
// so that the last stretch is not sent again and again without a pause).
std::chrono::milliseconds RejectedCallPause(std::chrono::milliseconds elapsed, std::chrono::nanoseconds left);

// What the program's COM message filter answers when Windows asks whether to send a call again
// that the host told to retry later, after `elapsed` of its rejections: the pause before sending
// it, or nothing (give up) once the call's deadline or the run's budget is spent, or the host is
// busy for good. Windows sends again at once for an answer under 100 ms, so the pause is never
// shorter than that.
std::optional<std::chrono::milliseconds> FilterRetryPause(std::chrono::milliseconds elapsed);

// Runs send (one attempt of the call, returning its error number) until it comes back other than
// rejected, or the call's deadline has passed since the first attempt, or the run's budget of
// rejections is spent; returns the last attempt's error. A call that ends rejected that way has
// waited the host out: the host counts as busy for good from then on, and a later call it
// rejects fails after its first attempt. No call the host takes afterwards changes that (a busy
// host still serves look-ups, interface queries and releases), so a host that never comes back
// holds a run for one deadline, not one per remaining call.
HResult SendWhileRejected(const std::function<HResult()>& send);
// Whether a rejected call has waited the host out (see SendWhileRejected).
bool RejectedCallsWaitedOut();

// For in-process tests only: a shorter deadline and budget (the program has no setting for
// them), and a fresh run: nothing waited, not waited out. A zero duration restores the real one.
void SetRejectedCallDeadlineForTesting(std::chrono::milliseconds deadline,
                                       std::chrono::milliseconds budget = std::chrono::milliseconds(0));

}  // namespace quendal::host
