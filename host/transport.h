// The transport to the running CAD application: COM on Windows (transport_win.cpp), the stand-in
// host client on POSIX (transport_posix.cpp).
#pragma once

#include <string>

#include "host/host_ref.h"
#include "host/host_session.h"
#include "host/transport_session.h"

namespace quendal::host {

// The running object registered under progId, queried for iid, as an object of session. Fails
// with kUnavailable when none runs. One per transport (transport_posix.cpp, transport_win.cpp).
HResult ConnectRunningObject(HostSession& session, const std::string& progId, const std::string& iid,
                             HostRef& out);

}  // namespace quendal::host
