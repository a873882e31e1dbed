/*
 * Take reads the camera and the visibility of the coordinate systems, and GiveBack writes them
 * back through the same document, type and members that Take stored. An empty camera_ tells
 * GiveBack that the view was not read in full, so it sets nothing and only marks the view lost.
 */
#include "export/view_keeper.h"

#include "host/error_mode.h"

namespace quendal {

void ViewKeeper::Take(const host::HostRef& document, std::optional<std::int32_t> type,
                      host::LookedUpMembers& members) {
  ErrorMode mode;
  // Set before the host is asked, so a read that fails partway still counts as a lost view.
  taken_ = true;
  document_ = document;
  type_ = type;
  members_ = &members;
  window_ = mode.Take(host::GetFirstWindow(document)).value_or(nullptr);
  if (mode.error() != host::kOk) return;
  camera_ = mode.Take(host::GetViewCamera(window_, type_, *members_));
  if (!camera_) return;
  if (std::optional<bool> shown = mode.Take(host::GetCoordinateSystemsVisible(document, type_, *members_))) {
    coordinateSystemsShown_ = *shown;
  } else {
    camera_.reset();  // half a view is not the designer's view
  }
}

void ViewKeeper::GiveBack() {
  if (!taken_ || given_) return;
  given_ = true;
  if (!camera_) {
    lost_ = true;
  } else {
    // The coordinate systems are shown again even when the camera is refused.
    const bool cameraBack = host::SetViewCamera(window_, *camera_, type_, *members_) == host::kOk;
    const bool systemsBack =
        !coordinateSystemsShown_ || host::SetCoordinateSystemsVisible(document_, true, type_, *members_) == host::kOk;
    lost_ = !(cameraBack && systemsBack);
  }
  window_ = nullptr;
  document_ = nullptr;
}

}  // namespace quendal
