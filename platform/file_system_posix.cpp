// File attributes and deletion with the Windows meaning: a folder has the folder bit, and the
// read-only attribute is played by the file's owner-write bit, which a deletion respects even
// when the program runs as root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/real_platform.h"
#include "platform/write_all_posix.h"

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

bool RealPlatformServices::AppendToFile(const std::string& path, const std::string& bytes) {
  if (path.empty() || HoldsNul(path)) return false;
  // Not blocking on a named pipe, and not a terminal the program would take over.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) ok = false;
  if (ok && !WriteAll(fd, bytes)) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool RealPlatformServices::RenameFile(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a second link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) == 0) return true;
  ::unlink(to.c_str());
  return false;
}

void RealPlatformServices::SetHidden(const std::string&, bool) {}

}  // namespace quendal
