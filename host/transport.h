// The transport to the running CAD application: COM on Windows (transport_win.cpp), the stand-in
// host client on POSIX (transport_posix.cpp).
#pragma once

#include <memory>
#include <string>

#include "host/host_ref.h"

namespace quendal::host {

// The running object registered under progId, queried for iid. Fails with kUnavailable when
// none runs. One per transport (transport_posix.cpp, transport_win.cpp).
HResult ConnectRunningObject(const std::string& progId, const std::string& iid, HostRef& out);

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
