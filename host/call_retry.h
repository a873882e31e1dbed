// Calls a busy application turns away. While it is busy (a modal dialog, a long recompute, its
// own start) an application's message filter rejects incoming calls without executing them; the
// transports send such a call again, with a short back-off, until one deadline per call.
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
// The pause before sending again, after `elapsed` of rejections: about 50 ms, rising to 500 ms.
std::chrono::milliseconds RejectedCallBackOff(std::chrono::milliseconds elapsed);

// What the program's COM message filter answers when Windows asks whether to send a call again
// that the host told to retry later, after `elapsed` of its rejections: the pause before sending
// it, or nothing (give up) once the deadline has passed or the host is busy for good. Windows
// sends again at once for an answer under 100 ms, so the pause is never shorter than that.
std::optional<std::chrono::milliseconds> FilterRetryPause(std::chrono::milliseconds elapsed);

// Runs send (one attempt of the call, returning its error number) until it comes back other than
// rejected or the deadline has passed since the first attempt; returns the last attempt's error.
// Once a call has been rejected for its whole deadline, the host counts as busy for good: a later
// call it rejects fails after its first attempt, so that a run against a host that never comes
// back ends after about one deadline rather than one per remaining call. A call the host takes
// ends that.
HResult SendWhileRejected(const std::function<HResult()>& send);
// Whether the last rejected call waited out its whole deadline (see SendWhileRejected).
bool RejectedCallsWaitedOut();

// For in-process tests only: a shorter deadline (the program has no setting for it). A zero
// duration restores the real one.
void SetRejectedCallDeadlineForTesting(std::chrono::milliseconds deadline);

}  // namespace quendal::host
