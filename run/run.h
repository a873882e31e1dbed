// The top of the program: the run sequence and the attachment to the running CAD application.
// RunMain owns what the run holds and hands it down: the platform (every routine below takes the
// Platform& it is given), the host session (the attachment and the waits for a busy host; every
// host object reached through it belongs to it), the HostLink (the run's own references), the
// settings. It chooses the run's ending once (one document, a batch, a preview) and runs the one
// loop of passes (run/passes.h); each pass gets its clock reading and a fresh wait budget, and
// holds its document's references in its plan. Only the undo of pending work and the memory
// reserve are process-wide, because the out-of-memory end must reach them.
#pragma once

#include "host/host_link.h"
#include "host/host_session.h"
#include "platform/platform.h"

namespace quendal {

// The whole run on the real platform, with the real waits; returns the exit status of a normal
// end.
int RunMain();
// The whole run on platform, its session waiting as times say (tests shorten them).
int RunMain(Platform& platform, const host::SessionTimes& times);
// Attaches link to the running CAD application and its active document within session, or shows
// why not and ends the run.
void AttachHost(host::HostSession& session, HostLink& link);

}  // namespace quendal
