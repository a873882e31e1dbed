/*
 * Turns the platform's yes-or-no removal into a Status.
 */
#include "export/delete_output_file.h"

#include "platform/platform.h"

namespace quendal {

Status DeleteOutputFile(Platform& platform, const std::string& path) {
  if (platform.RemoveFile(path)) return Success();
  // Any false counts as refusal, whatever its reason.
  return Failure::DeleteRefused(path);
}

}  // namespace quendal
