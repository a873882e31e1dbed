// The export pass: the picture of the document's view and its STEP copy, written by the CAD
// application into the output folder.
#pragma once

#include <cassert>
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

// The files a document's outputs would be written to, each with what the run would do to a
// file already there, as a preview names them.
struct Plan {
  std::string folder;          // the output folder, ending in the separator
  bool folderMissing = false;  // it would be created
  std::vector<PreviewFile> files;
};

// What became of one document. A failure can be read only from a failed outcome, a plan only
// from a previewed one.
class [[nodiscard]] DocumentOutcome {
 public:
  enum class State { kWritten, kLeftOut, kFailed, kPreviewed };

  // The files written; a name is empty for an output the pass did not write.
  struct Files {
    std::string picture, step, pdf;
  };

  static DocumentOutcome Written(Files files) { return DocumentOutcome(State::kWritten, std::move(files)); }
  static DocumentOutcome LeftOut() { return DocumentOutcome(State::kLeftOut, {}); }
  // files: those written all the same.
  static DocumentOutcome Failed(Failure failure, Files files = {}) {
    DocumentOutcome outcome(State::kFailed, std::move(files));
    outcome.failure_ = std::move(failure);
    return outcome;
  }
  static DocumentOutcome Previewed(Plan plan) {
    DocumentOutcome outcome(State::kPreviewed, {});
    outcome.plan_ = std::move(plan);
    return outcome;
  }

  State state() const { return state_; }
  bool failed() const { return state_ == State::kFailed; }
  const Failure& failure() const {
    assert(failure_ && "the failure of an outcome that did not fail");
    return *failure_;
  }
  const Plan& plan() const {
    assert(plan_ && "the plan of an outcome that was no preview");
    return *plan_;
  }
  const std::string& picture() const { return files_.picture; }
  const std::string& step() const { return files_.step; }
  const std::string& pdf() const { return files_.pdf; }
  // A remark for the document's line in the record, beside whatever became of it.
  void AddNote(const std::string& note) { note_ += (note_.empty() ? "" : " – ") + note; }
  const std::string& note() const { return note_; }

 private:
  DocumentOutcome(State state, Files files) : state_(state), files_(std::move(files)) {}
  State state_;
  Files files_;
  std::optional<Failure> failure_;
  std::optional<Plan> plan_;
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
  // A preview: the document is opened and named, but nothing is created, deleted or written, and
  // nothing changes in the CAD application.
  bool preview = false;
};

// Whether the host names document as one of openBefore (keys of full names, compared as the
// platform compares paths), or cannot name it (then it is taken for one of the designer's and
// stays open).
bool WasOpenBefore(const host::HostRef& document, const std::set<std::string>& openBefore);

// Exports the document at path on platform. link holds the application and the active document;
// the pass sets its processed document and property sets for its length and clears both at its
// end. now is the pass's clock reading, for the names and the status text alike.
DocumentOutcome ExportDocument(Platform& platform, HostLink& link, const Settings& settings,
                               const std::string& path, const LocalTime& now,
                               const PassOptions& options = {});

}  // namespace quendal
