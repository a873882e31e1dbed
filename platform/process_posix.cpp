#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/real_platform.h"

namespace quendal {

void RealPlatformServices::EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // At once: no destructors run; the host sees the connection close and drops what we held.
  std::_Exit(status);
}

std::string RealPlatformServices::ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

char RealPlatformServices::FolderSeparator() { return '/'; }

}  // namespace quendal
