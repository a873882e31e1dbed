// The run's session with the CAD application: the platform it runs on, the attachment, and how
// long its calls wait for a busy host. RunMain owns the one session of a run and hands it to the
// attachment; every host object reached from it belongs to it (HostObject::session), so a named
// operation finds the session through the object it is given. Tests make a session of their own
// with short times.
#pragma once

#include <chrono>

#include "host/call_retry.h"
#include "platform/platform.h"

namespace quendal::host {

// The deadlines the POSIX transport keeps with the host. Each bounds one whole step, however the
// bytes come: a host that trickles a reply byte by byte is no quicker to give up on than a silent
// one. COM keeps its own.
struct PosixDeadlines {
  // Connecting to the host's socket (a full backlog waits here).
  std::chrono::milliseconds connect{5000};
  // The attachment's reply (a socket that never accepts, or a hung host, waits here).
  std::chrono::milliseconds firstReply{5000};
  // Sending each later request and receiving its whole reply: generous, for a host writing a
  // large picture or STEP copy.
  std::chrono::milliseconds reply{120000};
};

// How long the session waits; the program always uses the defaults.
struct SessionTimes {
  RetryTimes retry;
  PosixDeadlines posix;
};

class HostSession {
 public:
  explicit HostSession(Platform& platform, const SessionTimes& times = {})
      : platform_(platform), posix_(times.posix), retry_(times.retry) {}
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  Platform& platform() const { return platform_; }
  const PosixDeadlines& posixDeadlines() const { return posix_; }
  CallRetry& retry() { return retry_; }
  const CallRetry& retry() const { return retry_; }

  // Set once the host has answered the attachment's probe; cleared by a new attachment. From
  // then on a host gone, or one that no longer answers, ends the run at the call that finds it.
  bool attached() const { return attached_; }
  void SetAttached(bool attached) { attached_ = attached; }

  // The wait budget counts per stretch of the run: the attachment, each document's pass, the end.
  // Called at the start of each pass and of the end, so that a host busy for a moment in every
  // document does not wear out a long batch.
  void NewWaitBudget() { retry_.NewBudget(); }

 private:
  Platform& platform_;
  PosixDeadlines posix_;
  CallRetry retry_;
  bool attached_ = false;
};

}  // namespace quendal::host
