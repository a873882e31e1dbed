#include "run/preview.h"

#include "export/export_document.h"
#include "export/output_claims.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "run/batch.h"

namespace quendal {

int RunPreview(host::HostSession& session, HostLink& link, const Settings& settings) {
  Platform& platform = session.platform();
  PassOptions options;
  options.postStatus = false;
  OutputClaims claims;
  BatchDocuments list;
  if (settings.general.scope == Scope::kDocument) {
    // An unreadable name goes on as the empty text, which the pass reports as a missing file.
    list.entries = {{host::GetFullName(link.activeDocument).value_or(std::string()), std::nullopt, std::nullopt}};
  } else {
    list = ListDocuments(platform, link, settings.general);
    if (const std::optional<int> ended = EndBeforeAnyPass(platform, list, settings.general)) return *ended;
    options.close = BatchClosePolicy(list);
    options.openBefore = &list.openBefore;
    options.claims = &claims;
  }

  std::vector<PreviewDocument> listed;
  for (const BatchEntry& entry : list.entries) {
    if (listed.size() >= static_cast<std::size_t>(kPreviewListed)) break;
    PreviewDocument shown;
    shown.document = entry.name;
    if (entry.unreadable) {
      shown.reason = entry.unreadable->OneLine();
      listed.push_back(std::move(shown));
      continue;
    }
    session.NewWaitBudget();
    // The plan the run would carry out, shown and never written.
    Result<DocumentPlan> plan = PlanDocument(platform, link, settings, entry.name, platform.Now(), options);
    if (!plan) {
      shown.reason = plan.failure().OneLine();
    } else if (entry.listing) {
      // The run would write its files and fail all the same: what it places is not all listed.
      shown.reason = entry.listing->OneLine();
    } else if (plan.value().files.empty()) {
      shown.reason = plan.value().nothingPlanned;
    } else {
      shown.folder = plan.value().folder;
      shown.folderMissing = plan.value().folderMissing;
      shown.files = plan.value().Shown();
    }
    if (plan) EndDocument(link, std::move(plan).value(), options);
    listed.push_back(std::move(shown));
  }
  ShowPreview(platform, static_cast<int>(list.entries.size()), listed,
              PreviewSettingsNotes{!settings.file.found, settings.file.unread});
  return kExitNormal;
}

}  // namespace quendal
