#include "platform/path_key.h"

#include <filesystem>
#include <system_error>

#include "platform/real_platform.h"

namespace quendal {

std::string PathKey(const std::string& path) {
  if (path.empty() || HoldsNul(path)) return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) return path;
  // Names are compared exactly: POSIX file systems tell letter case apart.
  return absolute.lexically_normal().string();
}

bool HasFolder(const std::string& fullName) { return fullName.find('/') != std::string::npos; }

}  // namespace quendal
