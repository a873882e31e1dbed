#include "run/batch.h"

#include <algorithm>
#include <map>
#include <memory>

#include "export/export_document.h"
#include "export/output_claims.h"
#include "export/view_keeper.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "naming/output_base.h"
#include "platform/file_checks.h"
#include "platform/path_key.h"
#include "platform/platform.h"

namespace quendal {
namespace {

std::string FileNameOf(const std::string& fullName) {
  const std::string::size_type slash = fullName.find_last_of("\\/");
  return slash == std::string::npos ? fullName : fullName.substr(slash + 1);
}

// A placed file whose own occurrences are read: an assembly, known by its extension, since
// opening every part only to ask would cost the CAD application a load each.
bool IsAssemblyFile(const std::string& fullName) {
  if (fullName.size() < 4) return false;
  std::string extension = fullName.substr(fullName.size() - 4);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".asm";
}

class AssemblyWalk {
 public:
  AssemblyWalk(Platform& platform, HostLink& link, BatchDocuments& list)
      : platform_(platform), link_(link), list_(list) {}

  // Adds name as an entry unless its file is listed already; returns whether it was added.
  bool Add(const std::string& name) {
    if (!seen_.insert(PathKey(name)).second) return false;
    list_.entries.push_back({name, std::nullopt, std::nullopt});
    return true;
  }

  // Adds what document (the entry at index entry) places, in order, each followed by what it
  // places in turn; depth: the levels of assemblies above document's occurrences.
  void Walk(const host::HostRef& document, std::size_t entry, int depth) {
    host::HostResult<host::HostCollection> occurrences = host::GetOccurrences(document);
    if (!occurrences.ok()) {
      // Only a document without occurrences at all (a part) places nothing; any other failure
      // leaves out what it places.
      if (occurrences.error() != host::kUnknownName) PartsUnreadable(entry);
      return;
    }
    const host::HostResult<std::int32_t> count = host::GetOccurrenceCount(occurrences.value());
    if (!count.ok()) {
      PartsUnreadable(entry);
      return;
    }
    for (std::int32_t i = 1; i <= count.value(); ++i) {
      std::string name;
      {
        host::HostResult<host::HostRef> occurrence = host::GetOccurrence(occurrences.value(), i);
        if (!occurrence.ok()) {
          PartsUnreadable(entry);
          continue;
        }
        host::HostResult<std::string> file = host::GetOccurrenceFileName(occurrence.value(), link_.members);
        if (!file.ok()) {
          PartsUnreadable(entry);
          continue;
        }
        name = std::move(file).value();
      }
      if (seen_.count(PathKey(name))) continue;
      if (depth >= kAssemblyLevels) {
        // The first document below the deepest level followed: the rest of this assembly is
        // left out, and it says so.
        Fail(entry, Failure::AssemblyTooDeep(name));
        return;
      }
      Add(name);
      const std::size_t added = list_.entries.size() - 1;
      if (IsAssemblyFile(name) && FileExists(platform_, name)) {
        host::HostResult<host::HostRef> sub = link_.documents ? host::OpenDocumentIn(link_.documents, name)
                                                              : host::OpenDocument(link_.application, name);
        if (!sub.ok()) continue;  // its own pass tells the refused open
        Walk(sub.value(), added, depth + 1);
        if (list_.openComplete && !WasOpenBefore(sub.value(), list_.openBefore)) {
          host::IgnoreHostError(host::CloseDocument(sub.value()),
                                "a sub-assembly left open costs memory, no work");
        }
      }
    }
  }

 private:
  void Fail(std::size_t entry, Failure failure) {
    std::optional<Failure>& listing = list_.entries[entry].listing;
    if (!listing) listing = std::move(failure);
  }
  void PartsUnreadable(std::size_t entry) { Fail(entry, Failure::PartsUnreadable(list_.entries[entry].name)); }

  Platform& platform_;
  HostLink& link_;
  BatchDocuments& list_;
  std::set<std::string> seen_;
};

// The files of the folder general names, listed before anything is written, so that no output
// of this run is taken for a document. An open document is taken under the host's name for it.
void ListFolderDocuments(Platform& platform, HostLink& link, const GeneralSettings& general,
                         const std::vector<std::optional<std::string>>& open, BatchDocuments& list) {
  const char separator = platform.FolderSeparator();
  // A folder never saved has no folder for a relative "Ordner" to lie in.
  const std::string activeFolder = host::GetFolder(link.activeDocument).value_or(std::string());
  list.folder = DocumentsFolder(general.folderTemplate, activeFolder, separator);
  if (activeFolder.empty() && (general.folderTemplate.find("%{Dateipfad}") != std::string::npos ||
                               !IsAbsoluteFolder(list.folder, separator))) {
    list.folderFailure = Failure::DocumentNotSaved();
    return;
  }
  FolderListing listing = platform.ListFolder(list.folder, general.documentExtensions, general.subfolders);
  if (!listing.listed) {
    list.folderFailure = Failure::FolderMissing(list.folder);
    return;
  }
  std::map<std::string, std::string> openNames;
  for (const std::optional<std::string>& name : open) {
    if (name) openNames.emplace(PathKey(*name), *name);
  }
  std::set<std::string> seen;
  for (std::string& file : listing.files) {
    std::string key = PathKey(file);
    if (!seen.insert(key).second) continue;
    const auto opened = openNames.find(key);
    list.entries.push_back({opened != openNames.end() ? opened->second : std::move(file), std::nullopt, std::nullopt});
  }
  // A folder below that could not be read: its documents are not all there, and the run says so.
  for (const std::string& folder : listing.unreadableFolders) {
    list.entries.push_back({std::string(), Failure::FolderMissing(folder), std::nullopt});
  }
}

}  // namespace

BatchDocuments ListDocuments(Platform& platform, HostLink& link, const GeneralSettings& general) {
  const Scope scope = general.scope;
  BatchDocuments list;
  // An unreadable name goes on as the empty text, which its pass reports as a missing file.
  const std::string active = host::GetFullName(link.activeDocument).value_or(std::string());

  // The open documents in collection order; nothing for one that could not be read.
  std::vector<std::optional<std::string>> open;
  std::int32_t count = 0;
  host::HostResult<host::HostCollection> documents = host::GetDocuments(link.application);
  // The run's opens go through the collection read here.
  if (documents.ok()) link.documents = documents.value().object;
  if (!documents.ok()) {
    list.collectionUnreadable = true;
  } else if (const host::HostResult<std::int32_t> n = host::GetDocumentCount(documents.value()); !n.ok()) {
    list.collectionUnreadable = true;
  } else {
    count = n.value();
    for (std::int32_t i = 1; i <= count; ++i) {
      std::optional<std::string> name;
      if (host::HostResult<host::HostRef> item = host::GetDocumentItem(documents.value(), i); item.ok()) {
        if (host::HostResult<std::string> full = host::GetFullName(item.value()); full.ok()) {
          name = std::move(full).value();
        }
      }
      if (name) list.openBefore.insert(PathKey(*name));
      open.push_back(std::move(name));
    }
  }
  list.openComplete = !list.collectionUnreadable && std::find(open.begin(), open.end(), std::nullopt) == open.end();

  // The active document was open before the run, whatever the collection said of it: it is
  // never closed.
  const bool activeListed = list.openBefore.count(PathKey(active)) > 0;
  list.openBefore.insert(PathKey(active));
  if (scope == Scope::kFolder) {
    ListFolderDocuments(platform, link, general, open, list);
    return list;
  }
  if (scope == Scope::kOpen) {
    if (list.collectionUnreadable) return list;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (!open[i]) {
        list.entries.push_back(
            {std::string(), Failure::DocumentUnreadable(static_cast<int>(i) + 1, count), std::nullopt});
      } else if (seen.insert(PathKey(*open[i])).second) {
        list.entries.push_back({*open[i], std::nullopt, std::nullopt});
      }
    }
    // A collection read in full that lacks the active document: it is exported after the others.
    // One with an unreadable entry may have it there.
    if (!activeListed && list.openComplete) list.entries.push_back({active, std::nullopt, std::nullopt});
    return list;
  }
  AssemblyWalk walk(platform, link, list);
  walk.Add(active);
  walk.Walk(link.activeDocument, 0, 0);
  return list;
}

ClosePolicy BatchClosePolicy(const BatchDocuments& list) {
  return list.openComplete ? ClosePolicy::kUnlessOpenBefore : ClosePolicy::kNever;
}

std::optional<int> EndBeforeAnyPass(Platform& platform, const BatchDocuments& list, const GeneralSettings& general) {
  if (general.scope == Scope::kOpen && list.collectionUnreadable) {
    ShowOpenDocumentsUnreadable(platform);
    return kExitPassMessage;
  }
  if (list.folderFailure) {
    list.folderFailure->Show(platform);
    if (list.folderFailure->EndsRun()) EndRun(platform);
    return kExitPassMessage;
  }
  if (general.scope == Scope::kFolder && list.entries.empty()) {
    ShowNoDocumentsIn(platform, list.folder);
    return kExitNormal;
  }
  return std::nullopt;
}

int RunBatch(host::HostSession& session, HostLink& link, const Settings& settings, Record& record) {
  Platform& platform = session.platform();
  const BatchDocuments list = ListDocuments(platform, link, settings.general);
  if (const std::optional<int> ended = EndBeforeAnyPass(platform, list, settings.general)) return *ended;
  const int count = static_cast<int>(list.entries.size());

  OutputClaims claims;
  PassOptions options;
  options.close = BatchClosePolicy(list);
  options.openBefore = &list.openBefore;
  options.postStatus = false;
  options.claims = &claims;

  // The view commands turn the active document's view, whichever document a pass exports: the
  // designer's view of it is kept across the whole batch, as each pass keeps its own document's.
  ViewKeeper activeView;
  if (settings.general.view == ViewAfterExport::kRestore) activeView.Take(link.activeDocument);

  int written = 0, leftOut = 0, failed = 0;
  std::vector<NotExported> listed;
  for (int i = 0; i < count; ++i) {
    const BatchEntry& entry = list.entries[static_cast<std::size_t>(i)];
    session.NewWaitBudget();
    const LocalTime now = platform.Now();
    DocumentOutcome outcome = DocumentOutcome::LeftOut();
    if (entry.unreadable) {
      outcome = DocumentOutcome::Failed(*entry.unreadable);
    } else {
      std::unique_ptr<EndRunUndo> inProgress = record.Begin(entry.name, now);
      host::IgnoreHostError(
          host::SetStatusText(link.application, ProgressText(i + 1, count, FileNameOf(entry.name))),
          "the progress shown is a courtesy");
      outcome = ExportDocument(platform, link, settings, entry.name, now, options);
      inProgress.reset();
      // Its own files are written; what it places is not all there.
      if (entry.listing && !outcome.failed()) {
        DocumentOutcome incomplete = DocumentOutcome::Failed(*entry.listing, outcome.files());
        if (!outcome.note().empty()) incomplete.AddNote(outcome.note());
        outcome = std::move(incomplete);
      }
    }
    record.Add(entry.name, outcome, now);
    switch (outcome.state()) {
      case DocumentOutcome::State::kWritten:
        ++written;
        break;
      case DocumentOutcome::State::kLeftOut:
        ++leftOut;
        break;
      case DocumentOutcome::State::kFailed:
        ++failed;
        if (listed.size() < static_cast<std::size_t>(kNotExportedListed)) {
          listed.push_back({entry.name, outcome.failure().OneLine()});
        }
        break;
    }
  }

  session.NewWaitBudget();
  activeView.GiveBack();
  const LocalTime now = platform.Now();
  // The run's last call: a host too busy for it costs the status text, never the summary.
  host::IgnoreHostError(
      host::SetLastStatusText(link.application, written > 0 ? BatchStatusText(platform.ShortDate(now),
                                                                               platform.TimeText(now), written,
                                                                               count, leftOut)
                                                            : NoneExportedStatusText(count, leftOut)),
      "given up when turned away: the summary box tells the same");
  if (failed > 0) ShowNotExported(platform, failed, count, listed);
  if (record.failed()) record.TellFailure();
  return failed > 0 || record.failed() ? kExitPassMessage : kExitNormal;
}

}  // namespace quendal
