// The transport's time of use: the one host header the run's top needs besides the named
// operations. The platform's transport (transport_posix.cpp, transport_win.cpp) defines it.
#pragma once

#include <memory>

#include "host/host_session.h"

namespace quendal::host {

// Brackets the use of the transport for the whole run (COM apartment on Windows, with the
// message filter that waits by session's accounting). Destroy it only after every HostRef has
// been dropped.
class TransportSession {
 public:
  explicit TransportSession(HostSession& session);
  ~TransportSession();
  TransportSession(const TransportSession&) = delete;
  TransportSession& operator=(const TransportSession&) = delete;

 private:
  struct State;  // what the platform's transport holds for the run
  std::unique_ptr<State> state_;
};

}  // namespace quendal::host
