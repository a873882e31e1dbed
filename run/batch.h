// The ending of a run over several documents ("Umfang" Offen, Baugruppe or Ordner): each
// document's pass has its own outcome, progress shows in the status bar, and the end sums them up.
#pragma once

#include <string>
#include <vector>

#include "export/view_keeper.h"
#include "host/host_session.h"
#include "run/passes.h"

namespace quendal {

// The exit status is 0 when each document was written or left out, 2 when one failed or the
// record could not be written. The end waits for a busy host within a budget of its own.
class BatchEnding : public WritingEnding {
 public:
  BatchEnding(host::HostSession& session, HostLink& link, const Settings& settings, Record& record)
      : WritingEnding(session.platform(), link, settings, record), session_(session) {}
  void Start() override;
  int End(int count) override;

 protected:
  void Progress(const RunEntry& entry, int index, int known) override;
  void Done(const RunEntry& entry, const DocumentOutcome& outcome) override;

 private:
  host::HostSession& session_;
  // The view commands turn the active document's view, whichever document a pass exports: the
  // designer's view of it is kept across the whole batch, as each pass keeps its own document's.
  ViewKeeper activeView_;
  int written_ = 0, leftOut_ = 0, failed_ = 0;
  std::vector<NotExported> listed_;
};

}  // namespace quendal
