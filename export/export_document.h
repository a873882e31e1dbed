// The export pass: the picture of the document's view and its STEP copy, written by the CAD
// application into the output folder.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <vector>

#include "host/host_link.h"
#include "messages/failure.h"
#include "settings/settings.h"

namespace quendal {

// What became of one document. A failure can be read only from a failed outcome.
class [[nodiscard]] DocumentOutcome {
 public:
  enum class State { kWritten, kLeftOut, kFailed };

  static DocumentOutcome Written(std::string picture, std::string step) {
    return DocumentOutcome(State::kWritten, std::move(picture), std::move(step), std::nullopt);
  }
  static DocumentOutcome LeftOut() { return DocumentOutcome(State::kLeftOut, {}, {}, std::nullopt); }
  // picture and step: the files that were written all the same (empty when not).
  static DocumentOutcome Failed(Failure failure, std::string picture = {}, std::string step = {}) {
    return DocumentOutcome(State::kFailed, std::move(picture), std::move(step), std::move(failure));
  }

  State state() const { return state_; }
  bool failed() const { return state_ == State::kFailed; }
  const Failure& failure() const {
    assert(failure_ && "the failure of an outcome that did not fail");
    return *failure_;
  }
  // The files the host wrote; empty when it wrote none of that kind.
  const std::string& picture() const { return picture_; }
  const std::string& step() const { return step_; }

 private:
  DocumentOutcome(State state, std::string picture, std::string step, std::optional<Failure> failure)
      : state_(state), picture_(std::move(picture)), step_(std::move(step)), failure_(std::move(failure)) {}
  State state_;
  std::string picture_, step_;
  std::optional<Failure> failure_;
};

// Which document the pass closes when it is done.
enum class ClosePolicy {
  // One that the host names differently from the active document (a run of the active document
  // alone). A failure that ends such a run returns at once and closes nothing.
  kUnlessActive,
  // One that was not open before the run (a batch): whatever became of it, and whatever name it
  // was opened by, a document the designer had open stays open.
  kUnlessOpenBefore,
};

struct PassOptions {
  ClosePolicy close = ClosePolicy::kUnlessActive;
  // For kUnlessOpenBefore: the full names the host reported for the documents open before the run.
  const std::vector<std::string>* openBefore = nullptr;
  // Whether a written document's status text is posted (a batch posts its own at the end).
  bool postStatus = true;
};

// Exports the document at path. link holds the application and the active document; the pass
// sets its processed document and property sets for its length and clears both at its end.
DocumentOutcome ExportDocument(HostLink& link, const Settings& settings, const std::string& path,
                               const PassOptions& options = {});

}  // namespace quendal
