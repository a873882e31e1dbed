#include "run/run.h"

#include <cstdlib>

#include "export/export.h"
#include "host/host_automation.h"
#include "run/error_mode.h"
#include "run/host_link.h"
#include "settings/settings.h"

namespace quendal {

HostLink& TheHostLink() {
  static HostLink link;
  return link;
}

DocumentExtensionTable& TheDocumentExtensionTable() {
  static DocumentExtensionTable table;
  return table;
}

void ShowMessage(const std::string& text, Icon icon, const std::string& caption) {
  CurrentPlatform().ShowMessage(text, icon, caption.empty() ? std::string(kProgramTitle) : caption);
}

void EndRun() {
  CurrentPlatform().EndProcess(kExitEndRun);
  std::abort();  // not reached: EndProcess does not return
}

void AttachHost() {
  ErrorMode mode;
  HostLink& link = TheHostLink();

  link.application = mode.Take(host::ConnectApplication()).value_or(nullptr);
  mode.Ok(host::ProbeApplication(link.application));
  if (mode.error() != host::kOk) {
    ShowMessage(
        "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
        "Makro nochmals!",
        Icon::kInformation, "Mirolt, Hinweis");
    mode.Clear();
    EndRun();
  }

  mode.Ok(host::SetApplicationFlag(link.application, true));
  mode.Clear();  // a host that refuses the flag is still usable

  link.activeDocument = mode.Take(host::GetActiveDocument(link.application)).value_or(nullptr);
  if (mode.error() != host::kOk) {
    ShowMessage("Kein SE Document aktiv!", Icon::kInformation, "Mirolt erstellen, Hinweis");
    EndRun();
  }
  mode.Clear();

  DocumentExtensionTable& table = TheDocumentExtensionTable();
  table[1] = ".par";
  table[2] = ".dft";
  table[3] = ".asm";
  table[4] = ".psm";
  table[5] = "";
  table[6] = ".pwd";
  table[7] = ".asm";
  table[8] = ".par";
  table[9] = ".psm";
  table[10] = ".asm";

  link.propertySets = mode.Take(host::GetPropertySets(link.activeDocument)).value_or(nullptr);
}

int RunMain() {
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
