// The transport's time of use: the one host header the run's top needs besides the named
// operations. The platform's transport (transport_posix.cpp, transport_win.cpp) defines it.
#pragma once

#include <memory>

namespace quendal::host {

// Brackets the use of the transport for the whole run (COM apartment on Windows). Destroy it
// only after every HostRef has been dropped.
class TransportSession {
 public:
  TransportSession();
  ~TransportSession();
  TransportSession(const TransportSession&) = delete;
  TransportSession& operator=(const TransportSession&) = delete;

 private:
  struct State;  // what the platform's transport holds for the run
  std::unique_ptr<State> state_;
};

}  // namespace quendal::host
