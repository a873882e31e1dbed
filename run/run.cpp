#include "run/run.h"

#include "export/export_document.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "host/host_link.h"
#include "host/transport_session.h"
#include "messages/messages.h"
#include "run/out_of_memory.h"
#include "settings/settings.h"

namespace quendal {

void AttachHost(HostLink& link) {
  ErrorMode mode;

  link.application = mode.Take(host::ConnectApplication()).value_or(nullptr);
  mode.Ok(host::ProbeApplication(link.application));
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
  // An unreadable full name goes on as the empty text, which the pass reports as a missing file.
  const std::string name = host::GetFullName(link.activeDocument).value_or(std::string());
  const DocumentOutcome outcome = ExportDocument(link, settings.value(), name);
  int status = kExitNormal;
  if (outcome.failed()) {
    outcome.failure().Show();
    if (outcome.failure().EndsRun()) EndRun();
    status = kExitPassMessage;
  }
  link = HostLink{};  // every host reference goes before the session ends
  return status;
}

}  // namespace quendal
