#include "run/batch.h"

#include <algorithm>
#include <set>

#include "export/export_document.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "platform/file_checks.h"
#include "platform/platform.h"

namespace quendal {
namespace {

// Deeper than any real assembly; a file that places itself is caught by the names seen.
constexpr int kMaxAssemblyDepth = 64;

std::string FileNameOf(const std::string& fullName) {
  const std::string::size_type slash = fullName.find_last_of("\\/");
  return slash == std::string::npos ? fullName : fullName.substr(slash + 1);
}

// A placed file whose own occurrences are read: an assembly, known by its extension, since
// opening every part only to ask would cost the CAD application a load each.
bool IsAssemblyFile(const std::string& fullName) {
  if (fullName.size() < 4) return false;
  std::string extension = fullName.substr(fullName.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension == ".asm";
}

class AssemblyWalk {
 public:
  AssemblyWalk(HostLink& link, BatchDocuments& list) : link_(link), list_(list) {}

  void Add(const std::string& name) {
    if (seen_.insert(name).second) list_.names.push_back(name);
  }

  // Adds what document places, in order, each followed by what it places in turn.
  void Walk(const host::HostRef& document, int depth) {
    host::HostResult<host::HostCollection> occurrences = host::GetOccurrences(document);
    if (!occurrences.ok()) return;  // a part, or a document that places nothing
    const host::HostResult<std::int32_t> count = host::GetOccurrenceCount(occurrences.value());
    if (!count.ok()) return;
    for (std::int32_t i = 1; i <= count.value(); ++i) {
      std::string name;
      {
        host::HostResult<host::HostRef> occurrence = host::GetOccurrence(occurrences.value(), i);
        if (!occurrence.ok()) continue;
        host::HostResult<std::string> file = host::GetOccurrenceFileName(occurrence.value());
        if (!file.ok()) continue;
        name = std::move(file).value();
      }
      if (seen_.count(name)) continue;
      Add(name);
      if (depth < kMaxAssemblyDepth && IsAssemblyFile(name) && FileExists(name)) {
        host::HostResult<host::HostRef> sub = host::OpenDocument(link_.application, name);
        if (!sub.ok()) continue;
        Walk(sub.value(), depth + 1);
        if (!WasOpenBefore(sub.value(), list_.openBefore)) {
          ErrorMode mode;
          mode.Ok(host::CloseDocument(sub.value()));
        }
      }
    }
  }

 private:
  HostLink& link_;
  BatchDocuments& list_;
  std::set<std::string> seen_;
};

}  // namespace

BatchDocuments ListDocuments(HostLink& link, Scope scope) {
  BatchDocuments list;
  // An unreadable name goes on as the empty text, which its pass reports as a missing file.
  const std::string active = host::GetFullName(link.activeDocument).value_or(std::string());

  if (host::HostResult<host::HostCollection> documents = host::GetDocuments(link.application); documents.ok()) {
    if (const host::HostResult<std::int32_t> count = host::GetDocumentCount(documents.value()); count.ok()) {
      for (std::int32_t i = 1; i <= count.value(); ++i) {
        host::HostResult<host::HostRef> item = host::GetDocumentItem(documents.value(), i);
        if (!item.ok()) continue;
        host::HostResult<std::string> name = host::GetFullName(item.value());
        if (name.ok()) list.openBefore.push_back(std::move(name).value());
      }
    }
  }

  // The active document was open before the run, whatever the collection said of it: it is
  // never closed, and a collection that cannot be read leaves it alone in an Offen run.
  if (std::find(list.openBefore.begin(), list.openBefore.end(), active) == list.openBefore.end()) {
    list.openBefore.push_back(active);
  }
  if (scope == Scope::kOpen) {
    std::set<std::string> seen;
    for (const std::string& name : list.openBefore) {
      if (seen.insert(name).second) list.names.push_back(name);
    }
    return list;
  }
  AssemblyWalk walk(link, list);
  walk.Add(active);
  walk.Walk(link.activeDocument, 0);
  return list;
}

int RunBatch(HostLink& link, const Settings& settings, Record& record) {
  Platform& platform = CurrentPlatform();
  ErrorMode mode;
  const BatchDocuments list = ListDocuments(link, settings.general.scope);
  const int count = static_cast<int>(list.names.size());

  PassOptions options;
  options.close = ClosePolicy::kUnlessOpenBefore;
  options.openBefore = &list.openBefore;
  options.postStatus = false;

  int written = 0, leftOut = 0, failed = 0;
  std::vector<NotExported> listed;
  for (int i = 0; i < count; ++i) {
    const std::string& name = list.names[static_cast<std::size_t>(i)];
    std::unique_ptr<EndRunUndo> inProgress = record.Begin(name);
    mode.Ok(host::SetStatusText(link.application, ProgressText(i + 1, count, FileNameOf(name))));
    const DocumentOutcome outcome = ExportDocument(link, settings, name, options);
    inProgress.reset();
    record.Add(name, outcome);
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
          listed.push_back({name, outcome.failure().OneLine()});
        }
        break;
      case DocumentOutcome::State::kPreviewed:
        break;
    }
  }

  const LocalTime now = platform.Now();
  mode.Ok(host::SetStatusText(
      link.application,
      BatchStatusText(platform.ShortDate(now), platform.TimeText(now), written, count, leftOut)));
  if (failed > 0) ShowNotExported(failed, count, listed);
  if (record.failed()) record.TellFailure();
  return failed > 0 || record.failed() ? kExitPassMessage : kExitNormal;
}

}  // namespace quendal
