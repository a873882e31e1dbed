// What the POSIX transport adds to transport.h: the deadlines it keeps with the host.
#pragma once

#include <chrono>

namespace quendal::host {

// Each deadline bounds one whole step, however the bytes come: a host that trickles a reply
// byte by byte is no quicker to give up on than a silent one.
struct PosixDeadlines {
  // Connecting to the host's socket (a full backlog waits here).
  std::chrono::milliseconds connect{5000};
  // The attachment's reply (a socket that never accepts, or a hung host, waits here).
  std::chrono::milliseconds firstReply{5000};
  // Sending each later request and receiving its whole reply: generous, for a host writing a
  // large picture or STEP copy.
  std::chrono::milliseconds reply{120000};
};

// The deadlines new connections keep. For tests, which cannot wait minutes; the program never
// changes them.
void SetPosixDeadlinesForTesting(const PosixDeadlines& deadlines);
PosixDeadlines CurrentPosixDeadlines();

}  // namespace quendal::host
