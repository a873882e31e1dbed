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

void AttachHost(host::HostSession& session, HostLink& link) {
  Platform& platform = session.platform();
  ErrorMode mode;

  // A host that turns the attachment away until it is waited out runs, busy (a dialog open):
  // telling the designer to start it again would cost a running program's unsaved work. The
  // interface query of the connection may be turned away as well as the probe.
  link.application = mode.Take(host::ConnectApplication(session)).value_or(nullptr);
  if (host::IsNotAnswering(session, mode.error())) EndRun(platform, ShowHostNotAnswering);
  // Without an application the probe fails as well.
  if (!mode.Ok(host::ProbeApplication(link.application))) {
    if (host::IsNotAnswering(session, mode.error())) EndRun(platform, ShowHostNotAnswering);
    ShowHostNotRunning(platform);
    mode.Clear();
    EndRun(platform);
  }

  host::IgnoreHostError(host::SetApplicationFlag(link.application, true),
                        "a host that refuses the flag is still usable");

  link.activeDocument = mode.Take(host::GetActiveDocument(link.application)).value_or(nullptr);
  if (mode.error() != host::kOk) {
    ShowNoActiveDocument(platform);
    EndRun(platform);
  }
  mode.Clear();

  link.propertySets = mode.Take(host::GetPropertySets(link.activeDocument)).value_or(nullptr);
}

namespace {

Record MakeRecord(Platform& platform, const std::string& recordTemplate,
                  const host::HostRef& activeDocument) {
  if (recordTemplate.empty()) return Record();
  return Record(platform, RecordPath(platform, recordTemplate, activeDocument),
                RecordPathShown(platform, recordTemplate));
}

}  // namespace

int RunMain() { return RunMain(RealPlatform(), {}); }

int RunMain(Platform& platform, const host::SessionTimes& times) {
  EndRunWhenOutOfMemory(platform);
  // The session outlives the transport's time of use, and both every host reference of link.
  host::HostSession session(platform, times);
  host::TransportSession transport(session);
  HostLink link;
  AttachHost(session, link);
  Result<Settings> settings = LoadSettings(platform);
  if (!settings) {
    settings.failure().Show(platform);
    EndRun(platform);
  }
  if (settings.value().general.preview) {
    const int previewed = RunPreview(session, link, settings.value());
    link = HostLink{};
    return previewed;
  }
  Record record = MakeRecord(platform, settings.value().general.recordTemplate, link.activeDocument);

  int status = kExitNormal;
  if (settings.value().general.scope == Scope::kDocument) {
    // An unreadable full name goes on as the empty text, which the pass reports as a missing file.
    const std::string name = host::GetFullName(link.activeDocument).value_or(std::string());
    session.NewWaitBudget();
    const LocalTime now = platform.Now();
    std::unique_ptr<EndRunUndo> inProgress = record.Begin(name, now);
    const DocumentOutcome outcome = ExportDocument(platform, link, settings.value(), name, now);
    inProgress.reset();
    record.Add(name, outcome, now);
    if (outcome.failed()) {
      outcome.failure().Show(platform);
      status = kExitPassMessage;
    }
    if (record.failed()) {
      record.TellFailure();
      status = kExitPassMessage;
    }
    if (outcome.failed() && outcome.failure().EndsRun()) EndRun(platform);
  } else {
    status = RunBatch(session, link, settings.value(), record);
  }
  link = HostLink{};  // every host reference goes before the session ends
  return status;
}

}  // namespace quendal
