// The documents of a run, as the scope ("Umfang") names them: the active document alone
// ("Dokument"), the open documents ("Offen"), the active document and every document placed in it
// ("Baugruppe"), or the files of a folder ("Ordner"). The run takes them one at a time; an
// assembly's own placed documents are read when its pass opens it, so no sub-assembly is opened
// twice and none stays open while the passes of others run.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/export_document.h"
#include "host/host_link.h"
#include "messages/failure.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {

// One document of the run.
struct RunEntry {
  std::string name;  // its full name; empty for an open document whose name could not be read
  // An open document that could not be read: its outcome, and no pass is made.
  std::optional<Failure> unreadable;
  // An assembly whose placed documents could not all be listed: its outcome after its pass,
  // unless the pass failed for a reason of its own. Known once its pass has opened it.
  std::optional<Failure> listing;
};

class RunDocuments {
 public:
  // Lists what general's scope names, read from the host through link: the active document alone;
  // the open documents in the order of the documents collection; the files of a folder as
  // platform lists them (an open document under the name the host gives it, each folder below
  // that cannot be read as a failed entry); or the active document followed by every document
  // placed in it, depth first, each file once. Files are told apart as the platform compares
  // paths; platform tells which placed files exist.
  RunDocuments(Platform& platform, HostLink& link, const GeneralSettings& general);

  RunDocuments(const RunDocuments&) = delete;
  RunDocuments& operator=(const RunDocuments&) = delete;

  // A listing that leaves no pass to run: the open documents or the folder could not be read, or
  // the folder holds no document. Shows its message and gives the exit status; nothing when the
  // passes may begin.
  std::optional<int> EndBeforeAnyPass() const;

  // How the passes close their documents and which files are claimed, for this scope.
  PassOptions Options() const;

  // The next document of the run, or null after the last. An assembly given out before, whose
  // pass did not open it, is opened here to read what it places (and closed again when the run
  // opened it). The entry stays valid for the rest of the run.
  const RunEntry* Next();
  // The pass of the document Next gave out last has opened it (null: the host refused): an
  // assembly's placed documents are read through this opening.
  void Opened(const host::HostRef* document);

  // How many documents the run is known to have: those given out and those listed still to come.
  // It grows as the passes open sub-assemblies; after the last, it is the run's count.
  int Known() const;

 private:
  struct Frame {
    std::vector<std::string> names;  // what one assembly places, in order
    std::size_t next = 0;
    int depth = 0;  // the levels of assemblies above these names
  };

  void ListOpen(const std::string& active);
  void ListFolder(const std::vector<std::optional<std::string>>& open);
  // Reads what document (the entry at index entry) places into a frame of depth depth.
  void Descend(const host::HostRef& document, std::size_t entry, int depth);
  void FailListing(std::size_t entry, Failure failure);
  // The entry given out last, when it is an assembly not yet descended into: reads it now.
  void SettleLast();

  Platform& platform_;
  HostLink& link_;
  const GeneralSettings& general_;
  // The keys (PathKey) of the full names of the documents open before the run.
  std::set<std::string> openBefore_;
  // Whether every open document was read at the start; only then is a document not among them
  // known to have been opened by this run.
  bool openComplete_ = true;
  // Whether the documents collection, or its count, could not be read at all.
  bool collectionUnreadable_ = false;
  // A folder scope: the folder whose documents are listed.
  std::string folder_;
  // A folder scope that lists nothing: why (the folder missing or unreadable, or the active
  // document's folder unknown where the folder is relative to it). Then no document is exported.
  std::optional<Failure> folderFailure_;

  std::deque<RunEntry> entries_;  // given out or listed, in run order
  std::size_t given_ = 0;         // how many Next has given out
  bool walk_ = false;             // an assembly scope: the entries grow as assemblies are read

  // The walk of an assembly scope.
  std::vector<Frame> frames_;
  std::set<std::string> seen_;     // keys (PathKey) of the entries
  std::set<std::string> pending_;  // keys of names in frames not yet given out
  struct Last {
    std::size_t entry = 0;
    int depth = 0;  // of the frame its placed documents would go into
    bool descend = false;  // an assembly whose placed documents are still to be read
  } last_;
};

}  // namespace quendal
