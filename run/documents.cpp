#include "run/documents.h"

#include <algorithm>
#include <map>

#include "host/error_mode.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "naming/output_base.h"
#include "platform/file_checks.h"
#include "platform/path_key.h"
#include "settings/setting_text.h"

namespace quendal {
namespace {

// A placed file whose own occurrences are read: an assembly, known by its extension, since
// opening every part only to ask would cost the CAD application a load each.
bool IsAssemblyFile(const std::string& fullName) {
  return fullName.size() >= 4 && EqualsIgnoringCase(std::string_view(fullName).substr(fullName.size() - 4), ".asm");
}

}  // namespace

RunDocuments::RunDocuments(Platform& platform, HostLink& link, const GeneralSettings& general)
    : platform_(platform), link_(link), general_(general) {
  // An unreadable name goes on as the empty text, which its pass reports as a missing file.
  const std::string active = host::GetFullName(link.activeDocument).value_or(std::string());
  if (general.scope == Scope::kDocument) {
    entries_.push_back({active, std::nullopt, std::nullopt});
    return;
  }
  ListOpen(active);
}

void RunDocuments::ListOpen(const std::string& active) {
  // The open documents in collection order; nothing for one that could not be read.
  std::vector<std::optional<std::string>> open;
  std::int32_t count = 0;
  host::HostResult<host::HostCollection> documents = host::GetDocuments(link_.application);
  // The run's opens go through the collection read here.
  if (documents.ok()) link_.documents = documents.value().object;
  if (!documents.ok()) {
    collectionUnreadable_ = true;
  } else if (const host::HostResult<std::int32_t> n = host::GetDocumentCount(documents.value()); !n.ok()) {
    collectionUnreadable_ = true;
  } else {
    count = n.value();
    for (std::int32_t i = 1; i <= count; ++i) {
      std::optional<std::string> name;
      if (host::HostResult<host::HostRef> item = host::GetDocumentItem(documents.value(), i); item.ok()) {
        if (host::HostResult<std::string> full = host::GetFullName(item.value()); full.ok()) {
          name = std::move(full).value();
        }
      }
      if (name) openBefore_.insert(PathKey(*name));
      open.push_back(std::move(name));
    }
  }
  openComplete_ = !collectionUnreadable_ && std::find(open.begin(), open.end(), std::nullopt) == open.end();

  // The active document was open before the run, whatever the collection said of it: it is
  // never closed.
  const bool activeListed = openBefore_.count(PathKey(active)) > 0;
  openBefore_.insert(PathKey(active));
  switch (general_.scope) {
    case Scope::kFolder:
      ListFolder(open);
      return;
    case Scope::kOpen: {
      if (collectionUnreadable_) return;
      std::set<std::string> seen;
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (!open[i]) {
          entries_.push_back(
              {std::string(), Failure::DocumentUnreadable(static_cast<int>(i) + 1, count), std::nullopt});
        } else if (seen.insert(PathKey(*open[i])).second) {
          entries_.push_back({*open[i], std::nullopt, std::nullopt});
        }
      }
      // A collection read in full that lacks the active document: it is exported after the
      // others. One with an unreadable entry may have it there.
      if (!activeListed && openComplete_) entries_.push_back({active, std::nullopt, std::nullopt});
      return;
    }
    case Scope::kAssembly:
      // The active document is open already: what it places is read at once.
      walk_ = true;
      entries_.push_back({active, std::nullopt, std::nullopt});
      seen_.insert(PathKey(active));
      Descend(link_.activeDocument, 0, 0);
      return;
    case Scope::kDocument:
      return;
  }
}

// The files of the folder general names, listed before anything is written, so that no output
// of this run is taken for a document. An open document is taken under the host's name for it.
void RunDocuments::ListFolder(const std::vector<std::optional<std::string>>& open) {
  const char separator = platform_.FolderSeparator();
  // A folder never saved has no folder for a relative "Ordner" to lie in.
  const std::string activeFolder = host::GetFolder(link_.activeDocument).value_or(std::string());
  folder_ = DocumentsFolder(general_.folderTemplate, activeFolder, separator);
  if (activeFolder.empty() && (general_.folderTemplate.find("%{Dateipfad}") != std::string::npos ||
                               !IsAbsoluteFolder(folder_, separator))) {
    folderFailure_ = Failure::DocumentNotSaved();
    return;
  }
  FolderListing listing = platform_.ListFolder(folder_, general_.documentExtensions, general_.subfolders);
  if (!listing.listed) {
    folderFailure_ = Failure::FolderMissing(folder_);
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
    entries_.push_back({opened != openNames.end() ? opened->second : std::move(file), std::nullopt, std::nullopt});
  }
  // A folder below that could not be read: its documents are not all there, and the run says so.
  for (const std::string& unreadable : listing.unreadableFolders) {
    entries_.push_back({std::string(), Failure::FolderMissing(unreadable), std::nullopt});
  }
}

std::optional<int> RunDocuments::EndBeforeAnyPass() const {
  if (general_.scope == Scope::kOpen && collectionUnreadable_) {
    ShowOpenDocumentsUnreadable(platform_);
    return kExitPassMessage;
  }
  if (folderFailure_) {
    folderFailure_->Show(platform_);
    if (folderFailure_->EndsRun()) EndRun(platform_);
    return kExitPassMessage;
  }
  if (general_.scope == Scope::kFolder && entries_.empty()) {
    ShowNoDocumentsIn(platform_, folder_);
    return kExitNormal;
  }
  return std::nullopt;
}

PassOptions RunDocuments::Options() const {
  PassOptions options;
  if (general_.scope == Scope::kDocument) {
    // The active document alone: the sets read at the attachment stand in for its own.
    options.close = ClosePolicy::kUnlessActive;
    options.activePropertySets = &link_.propertySets;
    return options;
  }
  // Those this run opened, or none when the open documents could not all be read: any may be one
  // of the designer's. The open documents' run opens none of its own: each of its names was read
  // from the collection (or is the active document's), so no full name is asked to decide.
  options.close = openComplete_ && general_.scope != Scope::kOpen ? ClosePolicy::kUnlessOpenBefore
                                                                   : ClosePolicy::kNever;
  options.openBefore = &openBefore_;
  return options;
}

const RunEntry* RunDocuments::Next() {
  SettleLast();
  // An assembly scope takes the next name of the deepest assembly read, each file once.
  while (walk_ && given_ == entries_.size() && !frames_.empty()) {
    Frame& frame = frames_.back();
    if (frame.next == frame.names.size()) {
      frames_.pop_back();
      continue;
    }
    std::string name = std::move(frame.names[frame.next++]);
    std::string key = PathKey(name);
    if (!seen_.insert(key).second) continue;
    pending_.erase(key);
    last_ = {entries_.size(), frame.depth + 1, IsAssemblyFile(name)};
    entries_.push_back({std::move(name), std::nullopt, std::nullopt});
  }
  if (given_ == entries_.size()) return nullptr;
  return &entries_[given_++];
}

void RunDocuments::Opened(const host::HostRef* document) {
  if (!last_.descend) return;
  last_.descend = false;
  // A refused open is told by the pass; what the assembly places stays unread.
  if (document) Descend(*document, last_.entry, last_.depth);
}

void RunDocuments::SettleLast() {
  if (!last_.descend) return;
  last_.descend = false;
  const std::string& name = entries_[last_.entry].name;
  if (!FileExists(platform_, name)) return;
  host::HostResult<host::HostRef> sub = link_.documents ? host::OpenDocumentIn(link_.documents, name)
                                                        : host::OpenDocument(link_.application, name);
  if (!sub.ok()) return;
  Descend(sub.value(), last_.entry, last_.depth);
  if (openComplete_ && !WasOpenBefore(sub.value(), openBefore_)) {
    host::IgnoreHostError(host::CloseDocument(sub.value()), "a sub-assembly left open costs memory, no work");
  }
}

int RunDocuments::Known() const { return static_cast<int>(entries_.size() + pending_.size()); }

void RunDocuments::FailListing(std::size_t entry, Failure failure) {
  std::optional<Failure>& listing = entries_[entry].listing;
  if (!listing) listing = std::move(failure);
}

void RunDocuments::Descend(const host::HostRef& document, std::size_t entry, int depth) {
  const auto partsUnreadable = [&] { FailListing(entry, Failure::PartsUnreadable(entries_[entry].name)); };
  host::HostResult<host::HostCollection> occurrences = host::GetOccurrences(document);
  if (!occurrences.ok()) {
    // Only a document without occurrences at all (a part) places nothing; any other failure
    // leaves out what it places.
    if (occurrences.error() != host::kUnknownName) partsUnreadable();
    return;
  }
  const host::HostResult<std::int32_t> count = host::GetOccurrenceCount(occurrences.value());
  if (!count.ok()) {
    partsUnreadable();
    return;
  }
  Frame frame;
  frame.depth = depth;
  for (std::int32_t i = 1; i <= count.value(); ++i) {
    host::HostResult<host::HostRef> occurrence = host::GetOccurrence(occurrences.value(), i);
    if (!occurrence.ok()) {
      partsUnreadable();
      continue;
    }
    host::HostResult<std::string> file = host::GetOccurrenceFileName(occurrence.value(), link_.members);
    if (!file.ok()) {
      partsUnreadable();
      continue;
    }
    std::string name = std::move(file).value();
    if (depth >= kAssemblyLevels) {
      // The first document below the deepest level followed: the rest of this assembly is left
      // out, and it says so.
      if (seen_.count(PathKey(name))) continue;
      FailListing(entry, Failure::AssemblyTooDeep(name));
      return;
    }
    frame.names.push_back(std::move(name));
  }
  for (const std::string& name : frame.names) {
    std::string key = PathKey(name);
    if (!seen_.count(key)) pending_.insert(std::move(key));
  }
  if (!frame.names.empty()) frames_.push_back(std::move(frame));
}

}  // namespace quendal
