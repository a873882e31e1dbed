// A preview ("Probelauf"): the run's documents named as a normal run would name them, shown in
// one message; nothing is created, deleted or written, and nothing changes in the CAD application.
#pragma once

#include "host/host_link.h"
#include "host/host_session.h"
#include "settings/settings.h"

namespace quendal {

// Shows the preview of every document the settings' scope names; returns the exit status.
int RunPreview(host::HostSession& session, HostLink& link, const Settings& settings);

}  // namespace quendal
