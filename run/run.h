// The top of the program: the run sequence and the attachment to the running CAD application.
#pragma once

#include "host/host_link.h"

namespace quendal {

// The whole run; returns the exit status of a normal end.
int RunMain();
// Attaches link to the running CAD application and its active document, or shows why not and
// ends the run.
void AttachHost(HostLink& link);

}  // namespace quendal
