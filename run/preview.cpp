#include "run/preview.h"

#include "export/export_document.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "run/batch.h"

namespace quendal {

int RunPreview(HostLink& link, const Settings& settings) {
  PassOptions options;
  options.preview = true;
  options.postStatus = false;
  BatchDocuments list;
  if (settings.general.scope == Scope::kDocument) {
    // An unreadable name goes on as the empty text, which the pass reports as a missing file.
    list.names = {host::GetFullName(link.activeDocument).value_or(std::string())};
  } else {
    list = ListDocuments(link, settings.general.scope);
    options.close = ClosePolicy::kUnlessOpenBefore;
    options.openBefore = &list.openBefore;
  }

  std::vector<PreviewDocument> listed;
  for (const std::string& name : list.names) {
    if (listed.size() >= static_cast<std::size_t>(kPreviewListed)) break;
    const DocumentOutcome outcome = ExportDocument(link, settings, name, options);
    PreviewDocument shown;
    shown.document = name;
    if (outcome.failed()) {
      shown.reason = outcome.failure().OneLine();
    } else {
      const Plan& plan = outcome.plan();
      shown.folder = plan.folder;
      shown.folderMissing = plan.folderMissing;
      shown.files = plan.files;
    }
    listed.push_back(std::move(shown));
  }
  ShowPreview(static_cast<int>(list.names.size()), listed,
              PreviewSettingsNotes{!settings.file.found, settings.file.unread});
  return kExitNormal;
}

}  // namespace quendal
