#include "run/run.h"

#include "export/export_document.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "host/host_link.h"
#include "messages/messages.h"
#include "naming/document_extension_table.h"
#include "run/out_of_memory.h"
#include "settings/settings.h"

namespace quendal {

void AttachHost() {
  ErrorMode mode;
  HostLink& link = TheHostLink();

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

  FillDocumentExtensionTable();

  link.propertySets = mode.Take(host::GetPropertySets(link.activeDocument)).value_or(nullptr);
}

int RunMain() {
  EndRunWhenOutOfMemory();
  host::TransportSession session;
  AttachHost();
  LoadSettings();
  // An unreadable full name goes on as the empty text, which the pass reports as a missing file.
  const std::string name = host::GetFullName(TheHostLink().activeDocument).value;
  const bool completed = ExportDocument(name);
  TheHostLink() = HostLink{};  // every host reference goes before the session ends
  return completed ? kExitNormal : kExitPassMessage;
}

}  // namespace quendal
