// Work left half-done that must be undone when the run ends before it is finished: an old
// picture moved aside while its replacement is being written. EndRun undoes every pending piece,
// the newest first, before the process ends, whichever end it is (a host gone, memory exhausted,
// a host that no longer answers).
#pragma once

#include <functional>
#include <string>

namespace quendal {

class EndRunUndo {
 public:
  explicit EndRunUndo(std::function<void()> undo);
  ~EndRunUndo();  // no longer pending; the undo is not run
  EndRunUndo(const EndRunUndo&) = delete;
  EndRunUndo& operator=(const EndRunUndo&) = delete;

 private:
  friend void UndoPendingWork(const std::string& reason);
  std::function<void()> undo_;
  EndRunUndo* below_;
};

// Runs and forgets every pending undo, the newest first. Called by EndRun with the text of the
// message that ends the run, on one line (empty for an end without one).
void UndoPendingWork(const std::string& reason = {});
// While UndoPendingWork runs: the reason it was given, for a piece that notes why its work was
// cut short (the record's line of the document in progress).
const std::string& EndingReason();

}  // namespace quendal
