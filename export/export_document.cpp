#include "export/export_document.h"

#include <optional>
#include <string>

#include "export/set_aside.h"
#include "export/view_keeper.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "naming/document_extension_table.h"
#include "naming/output_base.h"
#include "platform/file_checks.h"
#include "platform/path_key.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {
namespace {

constexpr std::int32_t kViewCommandFirst = 40229;
constexpr std::int32_t kViewCommandSecond = 40270;

// The processed document is closed only when the host names it differently from the active
// document: a path that differs from the active name only in letter case may still hand back the
// active document, and closing that would throw away the designer's unsaved work.
bool IsOtherThanActive(const host::HostRef& processed, const host::HostRef& active) {
  const host::HostResult<std::string> processedName = host::GetFullName(processed);
  if (!processedName.ok()) return false;
  const host::HostResult<std::string> activeName = host::GetFullName(active);
  if (!activeName.ok()) return false;
  return processedName.value() != activeName.value();
}

const std::set<std::string> kNoneOpen;

}  // namespace

bool WasOpenBefore(const host::HostRef& document, const std::set<std::string>& openBefore) {
  const host::HostResult<std::string> name = host::GetFullName(document);
  // A document whose name cannot be read is taken for one of the designer's: it stays open.
  if (!name.ok()) return true;
  return openBefore.count(PathKey(name.value())) > 0;
}

DocumentOutcome ExportDocument(Platform& platform, HostLink& link, const Settings& settings,
                               const std::string& path, const LocalTime& now, const PassOptions& options) {
  const ClosePolicy close = options.close;
  ErrorMode mode;

  link.processedDocument = nullptr;
  // A document never saved has a full name without a folder; its file name alone would be
  // looked for in the current folder and reported missing.
  if (!path.empty() && !HasFolder(path)) return DocumentOutcome::Failed(Failure::DocumentNotSaved());
  if (!FileExists(platform, path)) return DocumentOutcome::Failed(Failure::FileMissing(path));

  mode.Clear();
  link.processedDocument = mode.Take(host::OpenDocument(link.application, path)).value_or(nullptr);
  if (mode.error() != host::kOk) {
    return DocumentOutcome::Failed(
        Failure::OpenRefused(path).WithCause(mode.error().number(), mode.error().description()));
  }
  const host::HostRef& document = link.processedDocument;

  // The sets read at the attachment are the active document's: in a batch they never stand in
  // for another document's.
  if (std::optional<host::HostRef> sets = mode.Take(host::GetPropertySets(document))) {
    link.propertySets = std::move(*sets);
  } else if (close != ClosePolicy::kUnlessActive) {
    link.propertySets = nullptr;
  }

  host::HostRef window;
  // Whether the pass closes the document, decided once: at its end, or before the view commands
  // when the designer's view is to come back (a document that is closed is not put back).
  std::optional<bool> closes;
  auto closesDocument = [&] {
    if (closes) return *closes;
    switch (close) {
      case ClosePolicy::kUnlessActive:
        closes = IsOtherThanActive(document, link.activeDocument);
        break;
      case ClosePolicy::kUnlessOpenBefore:
        closes = !WasOpenBefore(document, options.openBefore ? *options.openBefore : kNoneOpen);
        break;
      case ClosePolicy::kNever:
        closes = false;
        break;
    }
    return *closes;
  };
  // The designer's view, when it is to come back: taken before the view commands, given back
  // after the last request or when a failure ends the pass first.
  ViewKeeper view;
  auto withViewNote = [&](DocumentOutcome outcome) {
    if (view.lost()) outcome.AddNote(ViewNotRestoredNote());
    return outcome;
  };
  // The end of every pass that opened the document: it is closed as the policy says, and the
  // pass lets go of window, property sets and document, in this order.
  auto finish = [&](DocumentOutcome outcome) {
    if (closesDocument())
      host::IgnoreHostError(host::CloseDocument(document), "a document left open costs memory, no work");
    window = nullptr;
    link.propertySets = nullptr;
    link.processedDocument = nullptr;
    return withViewNote(std::move(outcome));
  };
  // A failure that ends a run of the active document alone ends it where it is found; in a batch
  // the document is still closed and let go.
  auto fail = [&](const Failure& failure, const DocumentOutcome::Files& written = {}) {
    view.GiveBack();
    if (close == ClosePolicy::kUnlessActive) return withViewNote(DocumentOutcome::Failed(failure, written));
    return finish(DocumentOutcome::Failed(failure, written));
  };

  Result<OutputBase> base =
      BuildOutputBase(platform, document, link.propertySets, settings, now, link.propertiesByName,
                      options.preview ? FolderCreation::kNone : FolderCreation::kCreate);
  if (!base) return fail(base.failure());

  const GeneralSettings& general = settings.general;
  const KindSettings& kind = settings.kind;
  const std::string picture = base.value().Path() + kind.pictureExtension;
  const std::string step = base.value().Path() + ".stp";
  const std::optional<std::string> pdf =
      base.value().pdfName
          ? std::optional(base.value().folder + *base.value().pdfName + settings.pdf->extension)
          : std::nullopt;
  // One file, one document: a file an earlier document of the run plans is not this one's to
  // write, whatever the policy says of a file already there.
  if (options.claims) {
    std::vector<std::string> planned{picture, step};
    if (pdf) planned.push_back(*pdf);
    if (std::optional<Failure> taken = options.claims->Claim(planned, path)) return fail(*taken);
  }
  // What an earlier run left half-done is settled first: its hidden copy of a file it replaced.
  if (!options.preview) {
    SettleLeftCopies(platform, picture);
    if (pdf) SettleLeftCopies(platform, *pdf);
  }
  const bool pictureExists =
      FileExists(platform, picture) || (options.preview && WouldPutBackLeftCopy(platform, picture));
  const bool pdfExists =
      pdf && (FileExists(platform, *pdf) || (options.preview && WouldPutBackLeftCopy(platform, *pdf)));

  // An unreadable type is taken for a model's.
  const std::optional<std::int32_t> type = mode.Take(host::GetDocumentType(document));
  const bool drawing = type && *type == kDrawingType;
  // Under the policy to leave out, an existing picture leaves out the picture with its STEP copy,
  // an existing PDF the PDF; the document is left out when nothing of it is written.
  const bool leaveOut = general.existingFilePolicy == ExistingFilePolicy::kLeaveOut;
  const bool replace = general.existingFilePolicy == ExistingFilePolicy::kReplace;
  const bool pictureKind = !(pictureExists && leaveOut);
  const bool pdfKind = pdf && !(pdfExists && leaveOut);

  if (options.preview) {
    const auto note = [&](bool exists, bool kindWritten) {
      if (!exists) return PreviewNote::kNew;
      if (!kindWritten) return pictureKind || pdfKind ? PreviewNote::kFileLeftOut : PreviewNote::kLeavesOut;
      return replace ? PreviewNote::kReplaced : PreviewNote::kOverwritten;
    };
    Plan plan{base.value().folder, base.value().folderMissing, {}};
    plan.files.push_back({picture, note(pictureExists, pictureKind)});
    // A drawing's STEP copy is asked for and refused: nothing is written there. Any other is
    // written over whatever is there.
    if (pictureKind && !drawing) {
      plan.files.push_back(
          {step, FileExists(platform, step) ? PreviewNote::kOverwritten : PreviewNote::kNew});
    }
    if (pdf) plan.files.push_back({*pdf, note(pdfExists, pdfKind)});
    return finish(DocumentOutcome::Previewed(std::move(plan)));
  }

  // View preparation; a drawing has no model view to prepare.
  if (!drawing) {
    if (general.view == ViewAfterExport::kRestore && !closesDocument()) view.Take(document);
    constexpr char kViewAsItIs[] = "a view left as it is is still pictured";
    host::IgnoreHostError(host::RunHostCommand(link.application, kViewCommandFirst), kViewAsItIs);
    host::IgnoreHostError(host::RunHostCommand(link.application, kViewCommandSecond), kViewAsItIs);
    host::IgnoreHostError(host::HideCoordinateSystems(document), kViewAsItIs);
  }

  DocumentOutcome::Files written;
  std::string notWritten;
  // The host's refusal of the first file not written is the cause the record gives.
  host::HostError cause;
  auto missed = [&](const std::string& file) {
    if (notWritten.empty()) cause = mode.error();
    notWritten += (notWritten.empty() ? "" : kCrLf) + file;
  };

  // The picture and the STEP copy. With the policy to replace, the old picture is moved aside
  // first and comes back when the new one is not written.
  if (pictureKind) {
    Result<bool> pictureWritten = RequestReplacing(platform, picture, pictureExists && replace, [&] {
      window = mode.Take(host::GetFirstWindow(document)).value_or(nullptr);
      return window &&
             mode.Ok(host::SaveViewImage(window, picture, kind.width, kind.height, kind.resolution));
    });
    if (!pictureWritten) return fail(pictureWritten.failure());
    if (pictureWritten.value()) {
      written.picture = picture;
    } else {
      missed(picture);
    }
    // A drawing has no model of its own to copy: the host refuses its STEP copy, which is no
    // failure to report and does not withhold the status text.
    if (mode.Ok(host::SaveDocumentAs(document, step))) {
      written.step = step;
    } else if (!drawing) {
      missed(step);
    }
  }

  // A drawing's sheet as PDF, under the same policy; the host writes the format of the name's
  // extension.
  if (pdfKind) {
    Result<bool> pdfWritten = RequestReplacing(platform, *pdf, pdfExists && replace,
                                               [&] { return mode.Ok(host::SaveDocumentAs(document, *pdf)); });
    if (!pdfWritten) return fail(pdfWritten.failure(), written);
    if (pdfWritten.value()) {
      written.pdf = *pdf;
    } else {
      missed(*pdf);
    }
  }

  view.GiveBack();

  if (!pictureKind && !pdfKind) return finish(DocumentOutcome::LeftOut());
  // Never claim a file that the host did not write.
  if (!notWritten.empty())
    return finish(DocumentOutcome::Failed(
        Failure::FilesNotWritten(notWritten).WithCause(cause.number(), cause.description()), written));
  if (options.postStatus) {
    std::string shown = written.picture;
    if (!written.pdf.empty()) shown += (shown.empty() ? "" : kCrLf) + written.pdf;
    host::IgnoreHostError(
        host::SetStatusText(link.application,
                            SavedStatusText(platform.ShortDate(now), platform.TimeText(now), shown)),
        "the files are written; the status text only tells of them");
  }
  return finish(DocumentOutcome::Written(written));
}

}  // namespace quendal
