// The designer's view of a document, kept across the export: the camera of its first window's
// view and whether its coordinate systems are shown, read before the view commands turn and fit
// the view for the picture, and put back after the last file request.
#pragma once

#include <cstdint>
#include <optional>

#include "host/host_automation.h"
#include "host/host_ref.h"

namespace quendal {

class ViewKeeper {
 public:
  // Reads the view of document, of type where it is known, its members reached by name looked up
  // through members, which outlives the keeper. A view that cannot be read in full is not put
  // back.
  void Take(const host::HostRef& document, std::optional<std::int32_t> type, host::LookedUpMembers& members);
  // Puts back what Take read, once: the camera, and the coordinate systems shown again when they
  // were shown (the export only hides them). Then lets go of the window. Does nothing when no
  // view was taken.
  void GiveBack();
  // Whether a view was taken and is not as it was: it could not be read, or not put back.
  bool lost() const { return lost_; }
  // The document's first window, as Take read it; null when it was not read or is given back.
  const host::HostRef& window() const { return window_; }

 private:
  bool taken_ = false;
  bool given_ = false;
  bool lost_ = false;
  host::HostRef document_, window_;
  std::optional<std::int32_t> type_;
  host::LookedUpMembers* members_ = nullptr;
  std::optional<host::ViewCamera> camera_;
  bool coordinateSystemsShown_ = false;
};

}  // namespace quendal
