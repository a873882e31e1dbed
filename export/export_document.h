// The export pass: the files a document's settings ask for (the picture of its view, its 3D copy,
// a drawing's sheet, a sheet-metal part's flat pattern), planned first and then written by the
// CAD application into the output folder.
#pragma once

#include <cassert>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/output_claims.h"
#include "host/host_link.h"
#include "messages/failure.h"
#include "messages/messages.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {

// What the existing-file policy does to one planned file.
enum class FileAction {
  kNew,        // no file there
  kReplace,    // the old file is moved aside, then deleted or put back as the request went
  kOverwrite,  // the host writes over the old file
  kLeaveOut,   // the old file stays, nothing is requested
  // A read-only old file the policy would replace: the designer's "do not replace". The request
  // is refused as a replacement is ("Fehler bei Überschreiben Datei"), ending the pass at that
  // file; nothing of it is requested.
  kCannotReplace,
};

// One file of a document's plan.
struct PlannedFile {
  OutputKind kind;
  std::string path;
  FileAction action = FileAction::kNew;
  // The 3D copy that goes with the picture: left out with it, written over whatever is there.
  bool withPicture = false;
  // A request the host refuses as a matter of course (a drawing's 3D copy, asked for by settings
  // that list no kinds): its refusal is no failure, and the preview does not list it.
  bool refusalExpected = false;
};

// What the pass does with one document: made by PlanDocument, carried out by WriteDocument or,
// in a preview, only shown.
struct DocumentPlan {
  std::string path;        // the document's full name
  host::HostRef document;  // opened for the pass
  host::HostRef propertySets;
  std::optional<std::int32_t> type;  // the document's type as read for the names; none: unreadable
  std::string folder;          // the output folder, ending in the separator
  bool folderMissing = false;  // it is created before the first request
  // In the order they are requested: picture, 3D copy, PDF, flat pattern.
  std::vector<PlannedFile> files;
  // Why nothing is planned at all (the kinds asked for leave nothing for the document's type).
  std::string nothingPlanned;

  const PlannedFile* File(OutputKind kind) const;
  // Whether the type read is a drawing's (one that cannot be read is taken for a model's).
  bool Drawing() const;
  // Whether every planned file is left out.
  bool AllLeftOut() const;
  // The files as a preview lists them.
  std::vector<PreviewFile> Shown() const;
};

// What became of one document. A failure can be read only from a failed outcome.
class [[nodiscard]] DocumentOutcome {
 public:
  enum class State { kWritten, kLeftOut, kFailed };

  // The files written; a name is empty for an output the pass did not write.
  struct Files {
    std::string picture, step, pdf, dxf;
  };

  static DocumentOutcome Written(Files files) { return DocumentOutcome(State::kWritten, std::move(files)); }
  // note: why, for the record; empty when the files are there already.
  static DocumentOutcome LeftOut(std::string note = {}) {
    DocumentOutcome outcome(State::kLeftOut, {});
    outcome.note_ = std::move(note);
    return outcome;
  }
  // files: those written all the same.
  static DocumentOutcome Failed(Failure failure, Files files = {}) {
    DocumentOutcome outcome(State::kFailed, std::move(files));
    outcome.failure_ = std::move(failure);
    return outcome;
  }

  State state() const { return state_; }
  bool failed() const { return state_ == State::kFailed; }
  const Failure& failure() const {
    assert(failure_ && "the failure of an outcome that did not fail");
    return *failure_;
  }
  const Files& files() const { return files_; }
  const std::string& picture() const { return files_.picture; }
  const std::string& step() const { return files_.step; }
  const std::string& pdf() const { return files_.pdf; }
  const std::string& dxf() const { return files_.dxf; }
  // A remark for the document's line in the record, beside whatever became of it.
  void AddNote(const std::string& note) { note_ += (note_.empty() ? "" : " – ") + note; }
  const std::string& note() const { return note_; }

 private:
  DocumentOutcome(State state, Files files) : state_(state), files_(std::move(files)) {}
  State state_;
  Files files_;
  std::optional<Failure> failure_;
  std::string note_;
};

// Which document the pass closes when it is done.
enum class ClosePolicy {
  // One that the host names differently from the active document (a run of the active document
  // alone). A failure that ends such a run returns at once and closes nothing.
  kUnlessActive,
  // One that was not open before the run (a batch): whatever became of it, and whatever name it
  // was opened by, a document the designer had open stays open.
  kUnlessOpenBefore,
  // None (a batch whose open documents could not all be read: any document may be one of the
  // designer's, and one closed unsaved costs work where one left open costs memory).
  kNever,
};

struct PassOptions {
  ClosePolicy close = ClosePolicy::kUnlessActive;
  // For kUnlessOpenBefore: the keys (PathKey) of the full names the host reported for the
  // documents open before the run.
  const std::set<std::string>* openBefore = nullptr;
  // The run's claims on output files: a document whose file is claimed for an earlier one fails
  // before anything of it is requested. Null: a run of one document.
  OutputClaims* claims = nullptr;
  // Whether a written document's status text is posted (a batch posts its own at the end).
  bool postStatus = true;
  // A run of the active document alone: the sets read at the attachment, which stand in when
  // those of the document opened cannot be read. The pass takes them over: they are let go of
  // when it has the document's own, or with the pass. Null in a batch, where they never stand in
  // for another document's.
  host::HostRef* activePropertySets = nullptr;
  // Told of the pass's opening as soon as it is made: the document, or null when the host refused
  // to open it (an assembly's placed documents are read through the same opening).
  std::function<void(const host::HostRef*)> opened;
};

// Whether the host names document as one of openBefore (keys of full names, compared as the
// platform compares paths), or cannot name it (then it is taken for one of the designer's and
// stays open).
bool WasOpenBefore(const host::HostRef& document, const std::set<std::string>& openBefore);

// The plan of the document at path on platform, or why it has none. Opens the document and names
// its files; creates, deletes and writes nothing. link holds the run's own references (the
// application, the active document, the documents collection); the plan holds the document's.
// now is the pass's clock reading, for the names and the status text alike. A failed plan has
// ended the pass already (the document closed as the policy says).
Result<DocumentPlan> PlanDocument(Platform& platform, HostLink& link, const Settings& settings,
                                  const std::string& path, const LocalTime& now, const PassOptions& options = {});

// Carries out plan: the folder made, each file requested as its action says, the status text
// posted; then ends the pass.
DocumentOutcome WriteDocument(Platform& platform, HostLink& link, const Settings& settings, DocumentPlan plan,
                              const LocalTime& now, const PassOptions& options = {});

// Ends the pass of plan without writing anything (a preview): the document closed as the policy
// says, every reference let go of.
void EndDocument(HostLink& link, DocumentPlan plan, const PassOptions& options = {});

// Plans the document at path and writes it.
DocumentOutcome ExportDocument(Platform& platform, HostLink& link, const Settings& settings,
                               const std::string& path, const LocalTime& now, const PassOptions& options = {});

}  // namespace quendal
