/*
 * Takes a run's documents one at a time, plans each and hands the plan to the ending; the endings
 * defined here write the files and record the outcome. Planning and listing feed each other: the
 * pass reports the document it opened through options.opened, which can add entries for later
 * turns of the loop. Every outcome of a writing ending goes through Finish to Done, and End
 * settles the exit status.
 */
#include "run/passes.h"

#include "export/output_claims.h"

namespace quendal {

int RunPasses(host::HostSession& session, HostLink& link, const Settings& settings, RunDocuments& documents,
              RunEnding& ending) {
  Platform& platform = session.platform();
  // Returns before Start, so the ending is neither started nor ended here.
  if (const std::optional<int> ended = documents.EndBeforeAnyPass()) return *ended;
  // One file, one document: across a run of several, each planned path is claimed once.
  OutputClaims claims;
  PassOptions options = documents.Options();
  if (settings.general.scope != Scope::kDocument) options.claims = &claims;
  options.opened = [&documents](const host::HostRef* document) { documents.Opened(document); };
  options.postStatus = false;
  ending.Adjust(options);
  ending.Start();

  int index = 0;
  while (const RunEntry* entry = documents.Next()) {
    ++index;
    // A document not taken still counts: if an ending takes 2 of 5, End is given 5.
    if (!ending.Takes(index)) continue;
    session.NewWaitBudget();
    const LocalTime now = platform.Now();
    if (entry->unreadable) {
      ending.Unreadable(*entry, now);
      continue;
    }
    ending.Begin(*entry, index, documents.Known(), now);
    // The pass may read what an assembly places through its opening: the entry's listing is
    // known when the plan is.
    Result<DocumentPlan> plan = PlanDocument(platform, link, settings, entry->name, now, options);
    ending.Planned(*entry, std::move(plan), options, now);
  }
  return ending.End(index);
}

void WritingEnding::Unreadable(const RunEntry& entry, const LocalTime& now) {
  Finish(entry, DocumentOutcome::Failed(*entry.unreadable), now);
}

void WritingEnding::Begin(const RunEntry& entry, int index, int known, const LocalTime& now) {
  inProgress_ = record_.Begin(entry.name, now);
  Progress(entry, index, known);
}

void WritingEnding::Planned(const RunEntry& entry, Result<DocumentPlan> plan, const PassOptions& options,
                            const LocalTime& now) {
  DocumentOutcome outcome =
      plan ? WriteDocument(platform_, link_, settings_, std::move(plan).value(), now, options)
           : DocumentOutcome::Failed(plan.failure());
  // Dropped before Finish adds the result line, so the document does not get an interrupted line
  // as well.
  inProgress_.reset();
  // Its own files are written; what it places is not all there.
  if (entry.listing && !outcome.failed()) {
    // The new outcome takes over the files already written, so the record can name them beside the
    // failure; the note has to be carried over separately.
    DocumentOutcome incomplete = DocumentOutcome::Failed(*entry.listing, outcome.files());
    if (!outcome.note().empty()) incomplete.AddNote(outcome.note());
    outcome = std::move(incomplete);
  }
  Finish(entry, std::move(outcome), now);
}

void WritingEnding::Finish(const RunEntry& entry, DocumentOutcome outcome, const LocalTime& now) {
  record_.Add(entry.name, outcome, now);
  Done(entry, outcome);
}

void SingleEnding::Done(const RunEntry& /*entry*/, const DocumentOutcome& outcome) {
  if (!outcome.failed()) return;
  outcome.failure().Show(platform_);
  status_ = kExitPassMessage;
  // Only remembered here; End acts on it after telling of a failed record.
  endsRun_ = endsRun_ || outcome.failure().EndsRun();
}

int SingleEnding::End(int /*count*/) {
  if (record_.failed()) {
    record_.TellFailure();
    status_ = kExitPassMessage;
  }
  if (endsRun_) EndRun(platform_);
  return status_;
}

}  // namespace quendal
