#include "run/run.h"

#include "export/export_document.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "host/host_link.h"
#include "host/transport_session.h"
#include "messages/messages.h"
#include "run/batch.h"
#include "run/out_of_memory.h"
#include "run/preview.h"
#include "run/record.h"
#include "settings/settings.h"

namespace quendal {

void AttachHost(HostLink& link) {
  ErrorMode mode;

  // A host that turns the attachment away until it is waited out runs, busy (a dialog open):
  // telling the designer to start it again would cost a running program's unsaved work. The
  // interface query of the connection may be turned away as well as the probe.
  link.application = mode.Take(host::ConnectApplication()).value_or(nullptr);
  if (host::IsNotAnswering(mode.error())) EndRun(ShowHostNotAnswering);
  mode.Ok(host::ProbeApplication(link.application));
  if (host::IsNotAnswering(mode.error())) EndRun(ShowHostNotAnswering);
  if (mode.error() != host::kOk) {
    ShowHostNotRunning();
    mode.Clear();
    EndRun();
  }

  mode.Ok(host::SetApplicationFlag(link.application, true));
  mode.Clear();  // a host that refuses the flag is still usable

  link.activeDocument = mode.Take(host::GetActiveDocument(link.application)).value_or(nullptr);
  if (mode.error() != host::kOk) {
    ShowNoActiveDocument();
    EndRun();
  }
  mode.Clear();

  link.propertySets = mode.Take(host::GetPropertySets(link.activeDocument)).value_or(nullptr);
}

namespace {

Record MakeRecord(const std::string& recordTemplate, const host::HostRef& activeDocument) {
  if (recordTemplate.empty()) return Record();
  return Record(RecordPath(recordTemplate, activeDocument), RecordPathShown(recordTemplate));
}

}  // namespace

int RunMain() {
  EndRunWhenOutOfMemory();
  host::TransportSession session;
  HostLink link;
  AttachHost(link);
  Result<Settings> settings = LoadSettings();
  if (!settings) {
    settings.failure().Show();
    EndRun();
  }
  if (settings.value().general.preview) {
    const int previewed = RunPreview(link, settings.value());
    link = HostLink{};
    return previewed;
  }
  Record record = MakeRecord(settings.value().general.recordTemplate, link.activeDocument);

  int status = kExitNormal;
  if (settings.value().general.scope == Scope::kDocument) {
    // An unreadable full name goes on as the empty text, which the pass reports as a missing file.
    const std::string name = host::GetFullName(link.activeDocument).value_or(std::string());
    std::unique_ptr<EndRunUndo> inProgress = record.Begin(name);
    const DocumentOutcome outcome = ExportDocument(link, settings.value(), name);
    inProgress.reset();
    record.Add(name, outcome);
    if (outcome.failed()) {
      outcome.failure().Show();
      status = kExitPassMessage;
    }
    if (record.failed()) {
      record.TellFailure();
      status = kExitPassMessage;
    }
    if (outcome.failed() && outcome.failure().EndsRun()) EndRun();
  } else {
    status = RunBatch(link, settings.value(), record);
  }
  link = HostLink{};  // every host reference goes before the session ends
  return status;
}

}  // namespace quendal
