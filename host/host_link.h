// The process-wide record of the host objects a run holds.
#pragma once

#include "host/host_ref.h"

namespace quendal {

struct HostLink {
  host::HostRef application;        // set by AttachHost, kept to the end
  host::HostRef activeDocument;     // set by AttachHost, kept to the end
  host::HostRef processedDocument;  // set by the export pass for its length
  host::HostRef propertySets;       // the active document's, then the processed document's
};

HostLink& TheHostLink();

}  // namespace quendal
