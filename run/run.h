// The top of the program: the run sequence and the attachment to the running CAD application.
#pragma once

#include "host/host_link.h"
#include "host/host_session.h"
#include "platform/platform.h"

namespace quendal {

// The whole run on the platform in use, with the real waits; returns the exit status of a
// normal end.
int RunMain();
// The whole run on platform, its session waiting as times say (tests shorten them).
int RunMain(Platform& platform, const host::SessionTimes& times);
// Attaches link to the running CAD application and its active document within session, or shows
// why not and ends the run.
void AttachHost(host::HostSession& session, HostLink& link);

}  // namespace quendal
