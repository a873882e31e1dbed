#include "run/preview.h"

#include "export/export_document.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "run/batch.h"

namespace quendal {
namespace {

constexpr std::int16_t kPolicyReplace = 1;
constexpr std::int16_t kPolicyLeaveOut = 2;

PreviewNote NoteFor(const PlannedFile& file, std::int16_t policy) {
  if (!file.exists) return PreviewNote::kNew;
  if (!file.underPolicy) return PreviewNote::kOverwritten;
  if (policy == kPolicyReplace) return PreviewNote::kReplaced;
  if (policy == kPolicyLeaveOut) return PreviewNote::kLeavesOut;
  return PreviewNote::kOverwritten;
}

}  // namespace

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
      for (const PlannedFile& file : plan.files) {
        shown.files.push_back({file.path, NoteFor(file, settings.general.existingFilePolicy)});
      }
    }
    listed.push_back(std::move(shown));
  }
  ShowPreview(static_cast<int>(list.names.size()), listed);
  return kExitNormal;
}

}  // namespace quendal
