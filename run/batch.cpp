/*
 * Tallies how the passes of a run ended and turns the tallies into the closing report. Done sorts
 * each outcome into one of three counters and keeps the first failures as text; End reads them to
 * choose the status text, the message boxes and the exit status, so it must come after the last
 * Done.
 */
#include "run/batch.h"

#include "host/error_mode.h"
#include "host/host_automation.h"
#include "messages/messages.h"

namespace quendal {
namespace {

// Cuts behind the last separator of either kind: a/b.par gives b.par, and a name without one comes
// back whole.
std::string FileNameOf(const std::string& fullName) {
  const std::string::size_type slash = fullName.find_last_of("\\/");
  return slash == std::string::npos ? fullName : fullName.substr(slash + 1);
}

}  // namespace

// The view is taken for kRestore alone, though End calls GiveBack under every setting.
void BatchEnding::Start() {
  if (settings_.general.view == ViewAfterExport::kRestore) activeView_.Take(link_.activeDocument, std::nullopt, link_.members);
}

void BatchEnding::Progress(const RunEntry& entry, int index, int known) {
  // An assembly's total grows as its sub-assemblies are opened: the count is what is known.
  host::IgnoreHostError(host::SetStatusText(link_.application, ProgressText(index, known, FileNameOf(entry.name))),
                        "the progress shown is a courtesy");
}

void BatchEnding::Done(const RunEntry& entry, const DocumentOutcome& outcome) {
  switch (outcome.state()) {
    case DocumentOutcome::State::kWritten:
      ++written_;
      break;
    case DocumentOutcome::State::kLeftOut:
      ++leftOut_;
      break;
    case DocumentOutcome::State::kFailed:
      ++failed_;
      // failed_ counts on past this cap, so the box gets the full number beside a shortened list.
      if (listed_.size() < static_cast<std::size_t>(kNotExportedListed)) {
        listed_.push_back({entry.name, outcome.failure().OneLine()});
      }
      break;
  }
}

// With count 5, three written, one left out and one failed, the status text gets 3, 5 and 1; the
// failure shows in the box and the exit status.
int BatchEnding::End(int count) {
  session_.NewWaitBudget();
  activeView_.GiveBack();
  const LocalTime now = platform_.Now();
  // The run's last call: a host too busy for it costs the status text, never the summary.
  host::IgnoreHostError(
      host::SetLastStatusText(link_.application, written_ > 0 ? BatchStatusText(platform_.ShortDate(now),
                                                                                 platform_.TimeText(now), written_,
                                                                                 count, leftOut_)
                                                              : NoneExportedStatusText(count, leftOut_)),
      "given up when turned away: the summary box tells the same");
  if (failed_ > 0) ShowNotExported(platform_, failed_, count, listed_);
  if (record_.failed()) record_.TellFailure();
  return failed_ > 0 || record_.failed() ? kExitPassMessage : kExitNormal;
}

}  // namespace quendal
