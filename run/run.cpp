#include "run/run.h"

#include "host/error_mode.h"
#include "host/host_automation.h"
#include "host/host_link.h"
#include "host/transport_session.h"
#include "messages/messages.h"
#include "run/batch.h"
#include "run/out_of_memory.h"
#include "run/documents.h"
#include "run/passes.h"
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
}

namespace {

Record MakeRecord(Platform& platform, const std::string& recordTemplate,
                  const host::HostRef& activeDocument) {
  if (recordTemplate.empty()) return Record();
  return Record(platform, RecordPath(platform, recordTemplate, activeDocument),
                RecordPathShown(platform, recordTemplate));
}

// The run of what general names, with its ending chosen here, once.
int RunScope(host::HostSession& session, HostLink& link, const Settings& settings) {
  Platform& platform = session.platform();
  const GeneralSettings& general = settings.general;
  // The active document's sets stand in for its own in a run of it alone; a batch never reads them.
  if (general.scope == Scope::kDocument) {
    link.propertySets = host::GetPropertySets(link.activeDocument).value_or(nullptr);
  }
  if (general.preview) {
    RunDocuments documents(platform, link, general);
    PreviewEnding ending(platform, link, settings);
    return RunPasses(session, link, settings, documents, ending);
  }
  Record record = MakeRecord(platform, general.recordTemplate, link.activeDocument);
  RunDocuments documents(platform, link, general);
  if (general.scope == Scope::kDocument) {
    SingleEnding ending(platform, link, settings, record);
    return RunPasses(session, link, settings, documents, ending);
  }
  BatchEnding ending(session, link, settings, record);
  return RunPasses(session, link, settings, documents, ending);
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
  const int status = RunScope(session, link, settings.value());
  link = HostLink{};  // every host reference goes before the session ends
  return status;
}

}  // namespace quendal
