// File attributes and deletion with the Windows meaning: a folder has the folder bit, and the
// read-only attribute is played by the file's owner-write bit, which a deletion respects even
// when the program runs as root.
#include <filesystem>
#include <system_error>

#include "platform/real_platform.h"

namespace quendal {
namespace fs = std::filesystem;

namespace {
constexpr std::uint32_t kAttributeArchive = 32;

bool OwnerMayWrite(const fs::file_status& status) {
  return (status.permissions() & fs::perms::owner_write) != fs::perms::none;
}
}  // namespace

bool RealPlatformServices::CreateFolders(const std::string& folder) {
  if (HoldsNul(folder)) return false;
  std::error_code ec;
  fs::create_directories(fs::path(folder), ec);
  return !ec && fs::is_directory(fs::path(folder), ec);
}

std::optional<std::uint32_t> RealPlatformServices::FileAttributes(const std::string& path) {
  if (path.empty() || HoldsNul(path)) return std::nullopt;
  std::error_code ec;
  const fs::file_status status = fs::status(fs::path(path), ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  if (fs::is_directory(status)) return kAttributeDirectory | (OwnerMayWrite(status) ? 0 : kAttributeReadOnly);
  return kAttributeArchive | (OwnerMayWrite(status) ? 0 : kAttributeReadOnly);
}

bool RealPlatformServices::RemoveFile(const std::string& path) {
  if (HoldsNul(path)) return false;
  std::error_code ec;
  const fs::path p(path);
  const fs::file_status link = fs::symlink_status(p, ec);
  if (ec || !fs::exists(link) || fs::is_directory(link)) return false;
  if (!fs::is_symlink(link) && !OwnerMayWrite(link)) return false;
  return fs::remove(p, ec) && !ec;
}

}  // namespace quendal
