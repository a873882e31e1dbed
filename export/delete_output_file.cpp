/*
 * Turns the platform's refusal to remove a file into a returned failure.
 */
#include "export/delete_output_file.h"

#include "platform/platform.h"

namespace quendal {

Status DeleteOutputFile(const std::string& path) {
  if (CurrentPlatform().RemoveFile(path)) return Success();
  return Failure::DeleteRefused(path);
}

}  // namespace quendal
