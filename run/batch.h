// A run over several documents ("Umfang" Offen, Baugruppe or Ordner): each document's pass has its own
// outcome, progress shows in the status bar, and the end sums them up.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host_link.h"
#include "host/host_session.h"
#include "messages/failure.h"
#include "run/record.h"
#include "settings/settings.h"

namespace quendal {

// One document of the run.
struct BatchEntry {
  std::string name;  // its full name; empty for an open document whose name could not be read
  // An open document that could not be read: its outcome, and no pass is made.
  std::optional<Failure> unreadable;
  // An assembly whose placed documents could not all be listed: its outcome after its pass,
  // unless the pass failed for a reason of its own.
  std::optional<Failure> listing;
};

struct BatchDocuments {
  std::vector<BatchEntry> entries;  // in run order, each file once
  // The keys (PathKey) of the full names of the documents open before the run.
  std::set<std::string> openBefore;
  // Whether every open document was read at the start; only then is a document not among them
  // known to have been opened by this run.
  bool openComplete = true;
  // Whether the documents collection, or its count, could not be read at all.
  bool collectionUnreadable = false;
  // A folder scope: the folder whose documents are listed.
  std::string folder;
  // A folder scope that lists nothing: why (the folder missing or unreadable, or the active
  // document's folder unknown where the folder is relative to it). Then no document is exported.
  std::optional<Failure> folderFailure;
};

// The documents general's scope names, read from the host: the open documents in the order of
// the documents collection, or the active document followed by every document placed in it,
// depth first (a sub-assembly is opened to read its own occurrences, and closed again when the
// run opened it), or the files of a folder as platform lists them (an open document under the
// name the host gives it, each folder below that cannot be read as a failed entry). Files are
// told apart as the platform compares paths; platform tells which placed files exist.
BatchDocuments ListDocuments(Platform& platform, HostLink& link, const GeneralSettings& general);

// How the passes of list close their documents: those this run opened, or none when the open
// documents could not all be read.
ClosePolicy BatchClosePolicy(const BatchDocuments& list);

// A listing that leaves no pass to run: the open documents or the folder could not be read, or the
// folder holds no document. Shows its message and gives the exit status; nothing when the passes
// may begin.
std::optional<int> EndBeforeAnyPass(Platform& platform, const BatchDocuments& list, const GeneralSettings& general);

// Exports every document of the list and returns the run's exit status: 0 when each was written
// or left out, 2 when one failed or the record could not be written, or when the open documents
// of an Offen run cannot be read (then nothing is exported). Each document's pass, and the end,
// waits for a busy host within a budget of its own.
int RunBatch(host::HostSession& session, HostLink& link, const Settings& settings, Record& record);

}  // namespace quendal
