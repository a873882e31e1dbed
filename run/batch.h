// A run over several documents ("Umfang" Offen or Baugruppe): each document's pass has its own
// outcome, progress shows in the status bar, and the end sums them up.
#pragma once

#include <string>
#include <vector>

#include "host/host_link.h"
#include "host/host_session.h"
#include "run/record.h"
#include "settings/settings.h"

namespace quendal {

struct BatchDocuments {
  std::vector<std::string> names;       // the documents to export, in run order, each once
  std::vector<std::string> openBefore;  // the full names of the documents open before the run
};

// The documents scope names, read from the host: the open documents in the order of the
// documents collection, or the active document followed by every document placed in it, depth
// first (a sub-assembly is opened to read its own occurrences, and closed again when the run
// opened it). A collection that cannot be read leaves the active document alone. platform tells
// which placed files exist.
BatchDocuments ListDocuments(Platform& platform, HostLink& link, Scope scope);

// Exports every document of the list and returns the run's exit status: 0 when each was written
// or left out, 2 when one failed or the record could not be written. Each document's pass, and
// the end, waits for a busy host within a budget of its own.
int RunBatch(host::HostSession& session, HostLink& link, const Settings& settings, Record& record);

}  // namespace quendal
