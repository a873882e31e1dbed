#include "messages/end_run_undo.h"

#include <utility>

namespace quendal {
namespace {
// The pending pieces, newest on top; each lives in the frame of the routine that left it.
EndRunUndo* g_top = nullptr;
std::string g_reason;
}  // namespace

EndRunUndo::EndRunUndo(std::function<void()> undo) : undo_(std::move(undo)), below_(g_top) { g_top = this; }

EndRunUndo::~EndRunUndo() {
  // Usually the top; one that an end already ran is no longer in the list.
  for (EndRunUndo** at = &g_top; *at != nullptr; at = &(*at)->below_) {
    if (*at == this) {
      *at = below_;
      break;
    }
  }
}

const std::string& EndingReason() { return g_reason; }

void UndoPendingWork(const std::string& reason) {
  g_reason = reason;
  while (g_top != nullptr) {
    EndRunUndo* piece = g_top;
    g_top = piece->below_;
    // Taken out first: the undo may end the piece's own life.
    std::function<void()> undo = std::move(piece->undo_);
    if (undo) undo();
  }
}

}  // namespace quendal
