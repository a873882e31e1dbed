// The record of the host objects a run holds. The run's top owns the one instance and hands it
// to the routines that fill and read it.
#pragma once

#include "host/host_automation.h"
#include "host/host_ref.h"

namespace quendal {

struct HostLink {
  host::HostRef application;        // set by AttachHost, kept to the end
  host::HostRef activeDocument;     // set by AttachHost, kept to the end
  // The active document's property sets, read for a run of that document alone: they stand in
  // when the pass cannot read those of the document it opened. Never another document's.
  host::HostRef propertySets;
  host::HostRef documents;          // the documents collection, fetched once for the run's opens
  host::LookedUpMembers members;    // the numbers of members reached by name
  // Whether a property set is asked for a property by its name; cleared for the rest of the run
  // once the host's collections turn out to take only numbers.
  bool propertiesByName = true;
};

}  // namespace quendal
