#include "export/export_document.h"

#include <vector>

#include "export/delete_output_file.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "host/host_link.h"
#include "messages/messages.h"
#include "naming/document_extension_table.h"
#include "naming/output_base.h"
#include "platform/file_checks.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {
namespace {

constexpr std::int32_t kViewCommandFirst = 40229;
constexpr std::int32_t kViewCommandSecond = 40270;
constexpr std::int16_t kPolicyDelete = 1;
constexpr std::int16_t kPolicyLeaveOut = 2;

// The processed document is closed only when the host names it differently from the active
// document: a path that differs from the active name only in letter case may still hand back the
// active document, and closing that would throw away the designer's unsaved work.
bool IsOtherThanActive(const host::HostRef& processed, const host::HostRef& active) {
  const host::HostResult<std::string> processedName = host::GetFullName(processed);
  if (!processedName.ok()) return false;
  const host::HostResult<std::string> activeName = host::GetFullName(active);
  if (!activeName.ok()) return false;
  return processedName.value != activeName.value;
}

}  // namespace

bool ExportDocument(const std::string& path) {
  ErrorMode mode;
  HostLink& link = TheHostLink();
  Platform& platform = CurrentPlatform();
  bool completed = true;

  link.processedDocument = nullptr;
  if (!FileExists(path)) {
    ShowFileMissing(path);
    return false;
  }

  mode.Clear();
  link.processedDocument = mode.Take(host::OpenDocument(link.application, path)).value_or(nullptr);
  if (mode.error() != host::kOk) {
    ShowOpenRefused(path);
    return false;
  }
  const host::HostRef& document = link.processedDocument;

  if (std::optional<host::HostRef> sets = mode.Take(host::GetPropertySets(document))) {
    link.propertySets = std::move(*sets);
  }

  BuildOutputBase();

  // View preparation; a drawing has no model view to prepare. An unreadable type prepares.
  const std::optional<std::int32_t> type = mode.Take(host::GetDocumentType(document));
  const bool drawing = type && *type == kDrawingType;
  if (!drawing) {
    mode.Ok(host::RunHostCommand(link.application, kViewCommandFirst));
    mode.Ok(host::RunHostCommand(link.application, kViewCommandSecond));
    mode.Ok(host::HideCoordinateSystems(document));
  }

  host::HostRef window;
  const GeneralSettings& general = TheGeneralSettings();
  const KindSettings& kind = TheKindSettings();
  const std::string picture = TheOutputBase() + kind.pictureExtension;
  const bool pictureExists = FileExists(picture);
  if (!(pictureExists && general.existingFilePolicy == kPolicyLeaveOut)) {
    if (pictureExists && general.existingFilePolicy == kPolicyDelete) DeleteOutputFile(picture);

    window = mode.Take(host::GetFirstWindow(document)).value_or(nullptr);
    const bool pictureWritten =
        mode.Ok(host::SaveViewImage(window, picture, kind.width, kind.height, kind.resolution));
    const std::string step = TheOutputBase() + ".stp";
    const bool stepWritten = mode.Ok(host::SaveDocumentAs(document, step));
    // A drawing has no model of its own to copy: the host refuses its STEP copy, which is no
    // failure to report and does not withhold the status text.
    const bool stepMissing = !stepWritten && !drawing;

    if (pictureWritten && !stepMissing) {
      const LocalTime now = platform.Now();
      mode.Ok(host::SetStatusText(link.application,
                                  SavedStatusText(platform.ShortDate(now), platform.TimeText(now), picture)));
    } else {
      // Never claim a file that the host did not write.
      std::string files;
      if (!pictureWritten) files += picture;
      if (stepMissing) files += (pictureWritten ? "" : kCrLf) + step;
      ShowFilesNotWritten(files);
      completed = false;
    }
  }

  if (IsOtherThanActive(document, link.activeDocument)) mode.Ok(host::CloseDocument(document));

  window = nullptr;
  link.propertySets = nullptr;
  link.processedDocument = nullptr;
  return completed;
}

}  // namespace quendal
