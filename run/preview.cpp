#include "run/preview.h"

namespace quendal {

void PreviewEnding::Unreadable(const RunEntry& entry, const LocalTime& /*now*/) {
  PreviewDocument shown;
  shown.document = entry.name;
  shown.reason = entry.unreadable->OneLine();
  listed_.push_back(std::move(shown));
}

void PreviewEnding::Planned(const RunEntry& entry, Result<DocumentPlan> plan, const PassOptions& options,
                            const LocalTime& /*now*/) {
  // The plan the run would carry out, shown and never written.
  PreviewDocument shown;
  shown.document = entry.name;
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
  if (plan) EndDocument(link_, std::move(plan).value(), options);
  listed_.push_back(std::move(shown));
}

int PreviewEnding::End(int count) {
  ShowPreview(platform_, count, listed_, PreviewSettingsNotes{!settings_.file.found, settings_.file.unread});
  return kExitNormal;
}

}  // namespace quendal
