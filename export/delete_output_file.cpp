#include "export/delete_output_file.h"

#include "messages/messages.h"
#include "platform/platform.h"

namespace quendal {

void DeleteOutputFile(const std::string& path) {
  if (CurrentPlatform().RemoveFile(path)) return;
  ShowDeleteRefused(path);
  EndRun();
}

}  // namespace quendal
