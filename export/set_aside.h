// An old output file that is to be replaced, moved aside in its own folder rather than deleted,
// so that it comes back when its replacement is not written: the designer never ends up with
// neither the old file nor the new one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "messages/result.h"
#include "platform/platform.h"

namespace quendal {

class SetAside {
 public:
  // Moves the file at path aside under a hidden name of its own beside it, the first one free
  // (names taken by what cannot be tidied never stop it). Refused (and nothing moved) for a
  // read-only file, one another program holds, or a folder that allows no change: the failure
  // names path.
  static Result<std::unique_ptr<SetAside>> Move(Platform& platform, const std::string& path);

  ~SetAside();  // puts the old file back unless Keep or PutBack came first
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

  // The replacement was written: the old file goes.
  void Keep();
  // The replacement was not written: the old file is back under its name.
  void PutBack();

 private:
  SetAside(Platform& platform, std::string path, std::string aside, bool wasHidden);
  struct Pending;
  Platform& platform_;
  std::string path_, aside_;
  bool wasHidden_;  // the old file's own mark, given back with its name
  bool done_ = false;
  std::unique_ptr<Pending> pending_;  // undone by an end of the run that comes first
};

// A run that ended before it could finish (killed, the machine gone down) may have left its
// hidden copy of the file at path. Before the file is written again: when the file is missing,
// the newest copy is the designer's old file and goes back under its name (the policy then
// applies to it); when the file is there, every copy left is stale and is deleted.
void SettleLeftCopies(Platform& platform, const std::string& path);
// Whether such a copy is there and the file is missing, for a preview, which changes nothing:
// the run would put the copy back first.
bool WouldPutBackLeftCopy(Platform& platform, const std::string& path);

// Writes the file at path through request, which says whether it was written. With replace (an
// old file there and the policy to replace it) the old file is moved aside first, then deleted
// or put back as the request went. Fails, requesting nothing, when the old file cannot be moved.
Result<bool> RequestReplacing(Platform& platform, const std::string& path, bool replace,
                              const std::function<bool()>& request);

}  // namespace quendal
