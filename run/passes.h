// The one loop of every run: the documents the scope lists, one pass each, and an ending chosen
// once for the run (one document, a batch, a preview) that carries out or shows each pass's plan
// and does the status text, the record, the summary and the exit status.
//
// Who owns what: RunMain holds the platform, the host session and the HostLink (the run's own
// references: application, active document, documents collection) and hands them down. The
// documents (RunDocuments) hold the listing; the pass's plan (PlanDocument) holds the document's
// references for the length of its pass; the ending holds the record and what the end sums up.
#pragma once

#include <memory>
#include <vector>

#include "export/export_document.h"
#include "host/host_link.h"
#include "host/host_session.h"
#include "messages/messages.h"
#include "run/documents.h"
#include "run/record.h"
#include "settings/settings.h"

namespace quendal {

class RunEnding {
 public:
  virtual ~RunEnding() = default;
  // The passes' options as this ending wants them (a run of one document posts its status text
  // after the pass).
  virtual void Adjust(PassOptions& /*options*/) const {}
  // Whether the pass of the index-th document (from 1) is made; the others are only counted.
  virtual bool Takes(int /*index*/) const { return true; }
  // Before the first pass.
  virtual void Start() {}
  // An entry that could not be read: no pass is made.
  virtual void Unreadable(const RunEntry& entry, const LocalTime& now) = 0;
  // The pass of entry begins, the index-th of known so far, at now.
  virtual void Begin(const RunEntry& entry, int index, int known, const LocalTime& now) = 0;
  // The pass's plan, or why it has none: carried out, or shown, and the pass ended.
  virtual void Planned(const RunEntry& entry, Result<DocumentPlan> plan, const PassOptions& options,
                       const LocalTime& now) = 0;
  // After the last of count documents: the run's end; returns the exit status.
  virtual int End(int count) = 0;
};

// The pass of every document the documents give out, each under a wait budget of its own and its
// own clock reading, ended as ending says; returns the exit status.
int RunPasses(host::HostSession& session, HostLink& link, const Settings& settings, RunDocuments& documents,
              RunEnding& ending);

// The endings that write: each pass's plan is carried out and recorded.
class WritingEnding : public RunEnding {
 public:
  WritingEnding(Platform& platform, HostLink& link, const Settings& settings, Record& record)
      : platform_(platform), link_(link), settings_(settings), record_(record) {}
  void Unreadable(const RunEntry& entry, const LocalTime& now) override;
  void Begin(const RunEntry& entry, int index, int known, const LocalTime& now) override;
  void Planned(const RunEntry& entry, Result<DocumentPlan> plan, const PassOptions& options,
               const LocalTime& now) override;

 protected:
  // The pass of entry begins, the index-th of known (the record has its line in progress).
  virtual void Progress(const RunEntry& /*entry*/, int /*index*/, int /*known*/) {}
  // What became of entry, recorded already.
  virtual void Done(const RunEntry& entry, const DocumentOutcome& outcome) = 0;

  Platform& platform_;
  HostLink& link_;
  const Settings& settings_;
  Record& record_;

 private:
  void Finish(const RunEntry& entry, DocumentOutcome outcome, const LocalTime& now);
  std::unique_ptr<EndRunUndo> inProgress_;
};

// The run of the active document alone: its failure is shown as it is, and one that ends the run
// ends it.
class SingleEnding : public WritingEnding {
 public:
  using WritingEnding::WritingEnding;
  void Adjust(PassOptions& options) const override { options.postStatus = true; }
  int End(int count) override;

 protected:
  void Done(const RunEntry& entry, const DocumentOutcome& outcome) override;

 private:
  int status_ = kExitNormal;
  bool endsRun_ = false;
};

}  // namespace quendal
