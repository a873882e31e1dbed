#include "export/export_document.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "export/delete_output_file.h"
#include "export/dxf_entities.h"
#include "export/set_aside.h"
#include "export/view_keeper.h"
#include "host/error_mode.h"
#include "host/host_automation.h"
#include "messages/messages.h"
#include "naming/document_extension_table.h"
#include "naming/document_naming.h"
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

// Whether the file at path carries the read-only mark.
bool ReadOnly(Platform& platform, const std::string& path) {
  const std::optional<std::uint32_t> attributes = platform.FileAttributes(path);
  return attributes && (*attributes & kAttributeReadOnly) != 0;
}

// How the host is asked for a kind's file. Each returns whether the file was written, or the
// failure that ends the document's pass.
struct WriteContext {
  Platform& platform;
  HostLink& link;
  const Settings& settings;
  const DocumentPlan& plan;
  host::HostRef& window;
  ErrorMode& mode;
};

// Whether the request goes through a replacement: the old file moved aside first. A read-only
// one is refused there, as before the plan named it.
bool Replaces(const PlannedFile& file) {
  return file.action == FileAction::kReplace || file.action == FileAction::kCannotReplace;
}

Result<bool> RequestPicture(WriteContext& c, const PlannedFile& file) {
  const KindSettings& kind = c.settings.kind;
  return RequestReplacing(c.platform, file.path, Replaces(file), [&] {
    // The window whose view is kept is the first one already: it is not fetched again.
    if (!c.window) c.window = c.mode.Take(host::GetFirstWindow(c.plan.document)).value_or(nullptr);
    return c.window &&
           c.mode.Ok(host::SaveViewImage(c.window, file.path, kind.width, kind.height, kind.resolution));
  });
}

// The 3D copy and the PDF: the host writes the format of the name's extension.
Result<bool> RequestSaveAs(WriteContext& c, const PlannedFile& file) {
  // The copy that goes with the picture is written over whatever is there.
  if (file.withPicture) return c.mode.Ok(host::SaveDocumentAs(c.plan.document, file.path));
  return RequestReplacing(c.platform, file.path, Replaces(file),
                          [&] { return c.mode.Ok(host::SaveDocumentAs(c.plan.document, file.path)); });
}

// The flat pattern: asked for only when the document has one; a DXF the host writes without a
// single entity is no flat pattern either, and does not stay.
Result<bool> RequestFlatPattern(WriteContext& c, const PlannedFile& file) {
  // A document the host knows no flat patterns of (the name unknown) has none either.
  const std::optional<std::int32_t> count = c.mode.Take(host::GetFlatPatternCount(c.plan.document, c.plan.type, c.link.members));
  c.mode.Clear();
  if (!count || *count < 1) return Failure::NoFlatPattern(c.plan.path);
  // Only a file the request wrote is ever deleted: a host may report the pattern saved and leave
  // the old file as it was, and an old DXF can be as empty as the host's answer. So an old file is
  // moved aside under every policy that requests the pattern, and comes back unless a pattern
  // takes its place. Under the policy to replace, one that cannot be moved is refused as ever;
  // under the one to write over it (read-only, a folder that allows no change) the host is asked
  // to write over it, and whatever is there afterwards stays.
  std::unique_ptr<SetAside> old;
  bool oldInPlace = false;
  if (Replaces(file) || FileExists(c.platform, file.path)) {
    Result<std::unique_ptr<SetAside>> moved = SetAside::Move(c.platform, file.path);
    if (moved) {
      old = std::move(moved).value();
    } else if (Replaces(file)) {
      return moved.failure();
    } else {
      oldInPlace = true;
    }
  }
  bool empty = false;
  const bool written = [&] {
    if (!c.mode.Ok(host::SaveFlatPatternDxf(c.plan.document, file.path, c.plan.type, c.link.members))) return false;
    if (!FileExists(c.platform, file.path)) return false;
    if (DxfFileHasEntities(file.path)) return true;
    empty = true;
    return false;
  }();
  if (old) {
    // Putting back first takes away whatever the host left under the name.
    written ? old->Keep() : old->PutBack();
  } else if (empty && !oldInPlace) {
    IgnoreFailure(DeleteOutputFile(c.platform, file.path),
                  "one that cannot be deleted stays, and the message tells that it holds no pattern");
  }
  if (empty) return Failure::NoFlatPattern(c.plan.path);
  return written;
}

// The kinds of output, in the order they are requested: the settings they are named and asked for
// by, and how the host is asked.
struct KindEntry {
  OutputKind kind;
  Result<bool> (*request)(WriteContext&, const PlannedFile&);
  std::string DocumentOutcome::Files::*written;
};
constexpr KindEntry kKindTable[] = {
    {OutputKind::kPicture, RequestPicture, &DocumentOutcome::Files::picture},
    {OutputKind::kStep, RequestSaveAs, &DocumentOutcome::Files::step},
    {OutputKind::kPdf, RequestSaveAs, &DocumentOutcome::Files::pdf},
    {OutputKind::kDxf, RequestFlatPattern, &DocumentOutcome::Files::dxf},
};

const KindEntry& EntryOf(OutputKind kind) {
  for (const KindEntry& entry : kKindTable) {
    if (entry.kind == kind) return entry;
  }
  return kKindTable[0];
}

// The extension a kind's files get.
std::string ExtensionOf(const Settings& settings, OutputKind kind) {
  switch (kind) {
    case OutputKind::kPicture:
      return settings.kind.pictureExtension;
    case OutputKind::kStep:
      return settings.step.extension;
    case OutputKind::kPdf:
      return settings.pdf ? settings.pdf->extension : PdfSettings().extension;
    case OutputKind::kDxf:
      return settings.dxf.extension;
  }
  return {};
}

// Whether the pass closes its document, as the policy says.
bool ClosesDocument(const HostLink& link, const DocumentPlan& plan, const PassOptions& options) {
  switch (options.close) {
    case ClosePolicy::kUnlessActive:
      return IsOtherThanActive(plan.document, link.activeDocument);
    case ClosePolicy::kUnlessOpenBefore:
      return !WasOpenBefore(plan.document, options.openBefore ? *options.openBefore : kNoneOpen);
    case ClosePolicy::kNever:
      break;
  }
  return false;
}

// The close policy at the end of a pass (closes: the decision made already, if one was); the pass
// lets go of window, property sets and document, in this order.
void EndPass(HostLink& link, DocumentPlan& plan, const PassOptions& options, host::HostRef* window = nullptr,
             std::optional<bool> closes = std::nullopt) {
  if (closes ? *closes : ClosesDocument(link, plan, options))
    host::IgnoreHostError(host::CloseDocument(plan.document), "a document left open costs memory, no work");
  if (window) *window = nullptr;
  plan.propertySets = nullptr;
  plan.document = nullptr;
}

}  // namespace

const PlannedFile* DocumentPlan::File(OutputKind kind) const {
  for (const PlannedFile& file : files) {
    if (file.kind == kind) return &file;
  }
  return nullptr;
}

bool DocumentPlan::Drawing() const { return type && *type == kDrawingType; }

bool DocumentPlan::AllLeftOut() const {
  return std::all_of(files.begin(), files.end(), [](const PlannedFile& f) { return f.action == FileAction::kLeaveOut; });
}

std::vector<PreviewFile> DocumentPlan::Shown() const {
  std::vector<PreviewFile> shown;
  const bool allLeftOut = AllLeftOut();
  for (const PlannedFile& file : files) {
    if (file.refusalExpected) continue;
    PreviewNote note = PreviewNote::kNew;
    switch (file.action) {
      case FileAction::kNew:
        break;
      case FileAction::kReplace:
        note = PreviewNote::kReplaced;
        break;
      case FileAction::kOverwrite:
        note = PreviewNote::kOverwritten;
        break;
      case FileAction::kCannotReplace:
        note = PreviewNote::kCannotReplace;
        break;
      case FileAction::kLeaveOut:
        // The copy left out with its picture goes unmentioned: the picture tells it.
        if (file.withPicture) continue;
        note = allLeftOut ? PreviewNote::kLeavesOut : PreviewNote::kFileLeftOut;
        break;
    }
    shown.push_back({file.path, note});
  }
  return shown;
}

bool WasOpenBefore(const host::HostRef& document, const std::set<std::string>& openBefore) {
  const host::HostResult<std::string> name = host::GetFullName(document);
  // A document whose name cannot be read is taken for one of the designer's: it stays open.
  if (!name.ok()) return true;
  return openBefore.count(PathKey(name.value())) > 0;
}

Result<DocumentPlan> PlanDocument(Platform& platform, HostLink& link, const Settings& settings,
                                  const std::string& path, const LocalTime& now, const PassOptions& options) {
  const ClosePolicy close = options.close;
  ErrorMode mode;

  // A document never saved has a full name without a folder; its file name alone would be
  // looked for in the current folder and reported missing.
  if (!path.empty() && !HasFolder(path)) return Failure::DocumentNotSaved();
  if (!FileExists(platform, path)) return Failure::FileMissing(path);

  mode.Clear();
  if (!link.documents) link.documents = mode.Take(host::GetDocumentsObject(link.application)).value_or(nullptr);
  DocumentPlan plan;
  plan.path = path;
  plan.document = mode.Take(host::OpenDocumentIn(link.documents, path)).value_or(nullptr);
  if (mode.error() != host::kOk) {
    if (options.opened) options.opened(nullptr);
    return Failure::OpenRefused(path).WithCause(mode.error().number(), mode.error().description());
  }
  if (options.opened) options.opened(&plan.document);

  // The sets read at the attachment are the active document's: only a run of it alone has them.
  if (std::optional<host::HostRef> sets = mode.Take(host::GetPropertySets(plan.document))) {
    plan.propertySets = std::move(*sets);
    if (options.activePropertySets) *options.activePropertySets = nullptr;
  } else if (options.activePropertySets) {
    plan.propertySets = std::move(*options.activePropertySets);
  }

  // A failure that ends a run of the active document alone ends it where it is found; in a batch
  // the document is still closed and let go.
  auto fail = [&](const Failure& failure) -> Result<DocumentPlan> {
    if (close != ClosePolicy::kUnlessActive) EndPass(link, plan, options);
    return failure;
  };

  DocumentNaming naming(plan.document, plan.propertySets, now, link.propertiesByName);
  Result<OutputBase> base = BuildOutputBase(platform, naming, settings, FolderCreation::kNone);
  if (!base) return fail(base.failure());
  plan.folder = base.value().folder;
  plan.folderMissing = base.value().folderMissing;

  // The kinds this document gets. Settings that list none get the run as it has always been:
  // the picture and the 3D copy for every document (a drawing's copy is asked for and refused),
  // the PDF of a drawing, the flat pattern of sheet metal where their sections ask for them. A
  // type that cannot be read is taken for a part's.
  const GeneralSettings& general = settings.general;
  const std::optional<std::int32_t> namedType = naming.Type();
  OutputKinds kinds = general.files & KindsForDocumentType(namedType.value_or(1));
  if (!general.filesListed) {
    kinds.Add(OutputKind::kPicture);
    kinds.Add(OutputKind::kStep);
  }
  for (const KindEntry& entry : kKindTable) {
    if (!kinds.Has(entry.kind)) continue;
    std::string name;
    if (entry.kind == OutputKind::kPicture) {
      name = base.value().name;
    } else if (entry.kind == OutputKind::kPdf) {
      if (!base.value().pdfName) continue;
      name = *base.value().pdfName;
    } else {
      Result<std::string> own = naming.BaseName(NameTemplateOf(settings, entry.kind));
      if (!own) return fail(own.failure());
      name = own.value();
    }
    plan.files.push_back({entry.kind, plan.folder + name + ExtensionOf(settings, entry.kind)});
  }
  if (plan.files.empty()) plan.nothingPlanned = NoFileForDocumentTypeNote();

  // One file, one document: a file an earlier document of the run plans is not this one's to
  // write, whatever the policy says of a file already there.
  if (options.claims && !plan.files.empty()) {
    std::vector<std::string> planned;
    for (const PlannedFile& file : plan.files) planned.push_back(file.path);
    if (std::optional<Failure> taken = options.claims->Claim(planned, path)) return fail(*taken);
  }

  // What the policy does to a file already there. What an earlier run left half-done counts as
  // settled: its hidden copy of a file it replaced comes back before anything is written.
  const auto exists = [&](const std::string& file) {
    return FileExists(platform, file) || WouldPutBackLeftCopy(platform, file);
  };
  const bool leaveOut = general.existingFilePolicy == ExistingFilePolicy::kLeaveOut;
  const bool replace = general.existingFilePolicy == ExistingFilePolicy::kReplace;
  const PlannedFile* picture = plan.File(OutputKind::kPicture);
  const bool pictureLeftOut = leaveOut && picture && exists(picture->path);
  for (PlannedFile& file : plan.files) {
    // Under the policy to leave out, an existing picture leaves out the picture with its 3D copy.
    file.withPicture = file.kind == OutputKind::kStep && picture;
    if (file.withPicture) {
      file.action = pictureLeftOut ? FileAction::kLeaveOut
                                   : (FileExists(platform, file.path) ? FileAction::kOverwrite : FileAction::kNew);
      continue;
    }
    if (!exists(file.path)) continue;
    file.action = leaveOut ? FileAction::kLeaveOut : replace ? FileAction::kReplace : FileAction::kOverwrite;
    // A read-only file cannot be moved aside: the replacement is refused before it is requested.
    // Written over, the host decides (a Windows host is refused, one on POSIX may replace it).
    if (file.action == FileAction::kReplace && ReadOnly(platform, file.path))
      file.action = FileAction::kCannotReplace;
  }

  // The type the naming read: one read a pass.
  plan.type = namedType;
  for (PlannedFile& file : plan.files) {
    file.refusalExpected = plan.Drawing() && file.kind == OutputKind::kStep && !general.filesListed;
  }
  return plan;
}

DocumentOutcome WriteDocument(Platform& platform, HostLink& link, const Settings& settings, DocumentPlan plan,
                              const LocalTime& now, const PassOptions& options) {
  ErrorMode mode;
  host::HostRef window;
  // Whether the pass closes the document, decided once: at its end, or before the view commands
  // when the designer's view is to come back (a document that is closed is not put back).
  std::optional<bool> closes;
  auto closesDocument = [&] {
    if (!closes) closes = ClosesDocument(link, plan, options);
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
    EndPass(link, plan, options, &window, closesDocument());
    return withViewNote(std::move(outcome));
  };
  // A failure that ends a run of the active document alone ends it where it is found; in a batch
  // the document is still closed and let go.
  auto fail = [&](const Failure& failure, const DocumentOutcome::Files& written) {
    view.GiveBack();
    if (options.close == ClosePolicy::kUnlessActive) return withViewNote(DocumentOutcome::Failed(failure, written));
    return finish(DocumentOutcome::Failed(failure, written));
  };
  if (plan.files.empty()) return finish(DocumentOutcome::LeftOut(plan.nothingPlanned));

  // A missing folder is created with its parents; a failure shows when the files are written.
  if (plan.folderMissing) platform.CreateFolders(plan.folder);
  for (const PlannedFile& file : plan.files) {
    if (!file.withPicture) SettleLeftCopies(platform, file.path);
  }

  // View preparation, for the picture; a drawing has no model view to prepare.
  if (!plan.Drawing() && plan.File(OutputKind::kPicture)) {
    if (settings.general.view == ViewAfterExport::kRestore && !closesDocument()) view.Take(plan.document, plan.type, link.members);
    constexpr char kViewAsItIs[] = "a view left as it is is still pictured";
    host::IgnoreHostError(host::RunHostCommand(link.application, kViewCommandFirst), kViewAsItIs);
    host::IgnoreHostError(host::RunHostCommand(link.application, kViewCommandSecond), kViewAsItIs);
    host::IgnoreHostError(host::HideCoordinateSystems(plan.document, plan.type, link.members), kViewAsItIs);
  }

  DocumentOutcome::Files written;
  std::string notWritten;
  // The host's refusal of the first file not written is the cause the record gives.
  host::HostError cause;
  window = view.window();
  WriteContext context{platform, link, settings, plan, window, mode};
  for (const PlannedFile& file : plan.files) {
    if (file.action == FileAction::kLeaveOut) continue;
    const KindEntry& entry = EntryOf(file.kind);
    Result<bool> done = entry.request(context, file);
    if (!done) return fail(done.failure(), written);
    if (done.value()) {
      written.*entry.written = file.path;
    } else if (!file.refusalExpected) {
      if (notWritten.empty()) cause = mode.error();
      notWritten += (notWritten.empty() ? "" : kCrLf) + file.path;
    }
  }

  view.GiveBack();

  if (plan.AllLeftOut()) return finish(DocumentOutcome::LeftOut());
  // Never claim a file that the host did not write.
  if (!notWritten.empty()) {
    return finish(DocumentOutcome::Failed(
        Failure::FilesNotWritten(notWritten).WithCause(cause.number(), cause.description()), written));
  }
  if (options.postStatus) {
    // The picture and the sheets written; without them, the 3D copy.
    std::string shown = written.picture;
    for (const std::string* also : {&written.pdf, &written.dxf}) {
      if (!also->empty()) shown += (shown.empty() ? "" : kCrLf) + *also;
    }
    if (shown.empty()) shown = written.step;
    host::IgnoreHostError(
        host::SetStatusText(link.application,
                            SavedStatusText(platform.ShortDate(now), platform.TimeText(now), shown)),
        "the files are written; the status text only tells of them");
  }
  return finish(DocumentOutcome::Written(written));
}

void EndDocument(HostLink& link, DocumentPlan plan, const PassOptions& options) {
  EndPass(link, plan, options);
}

DocumentOutcome ExportDocument(Platform& platform, HostLink& link, const Settings& settings,
                               const std::string& path, const LocalTime& now, const PassOptions& options) {
  Result<DocumentPlan> plan = PlanDocument(platform, link, settings, path, now, options);
  if (!plan) return DocumentOutcome::Failed(plan.failure());
  return WriteDocument(platform, link, settings, std::move(plan).value(), now, options);
}

}  // namespace quendal
