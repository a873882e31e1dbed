#include "platform/file_checks.h"

#include "platform/platform.h"

namespace quendal {

bool FolderExists(Platform& platform, std::string path) {
  const std::optional<std::uint32_t> attributes = platform.FileAttributes(path);
  return attributes && (*attributes & kAttributeDirectory) != 0;
}

bool FileExists(Platform& platform, std::string path) {
  const std::optional<std::uint32_t> attributes = platform.FileAttributes(path);
  return attributes && (*attributes & (kAttributeDirectory | kAttributeVolumeLabel)) == 0;
}

}  // namespace quendal
