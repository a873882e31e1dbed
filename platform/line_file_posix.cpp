#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/line_file.h"
#include "platform/real_platform.h"
#include "platform/write_all_posix.h"

namespace quendal {

bool AppendLines(const std::string& path, const std::string& head, const std::string& lines) {
  if (path.empty() || HoldsNul(path)) return false;
  // Not blocking on a named pipe, and not a terminal the program would take over.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  struct stat info {};
  // A file without its owner's write bit is read-only, as on Windows, also for root.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0) ok = false;
  char tail[2];
  ssize_t tailSize = 0;
  if (ok && info.st_size > 0) {
    const off_t from = info.st_size >= 2 ? info.st_size - 2 : 0;
    tailSize = ::pread(fd, tail, static_cast<std::size_t>(info.st_size - from), from);
    if (tailSize <= 0) ok = false;
  }
  const std::string bytes =
      ok ? LinesToAppend(std::string_view(tail, static_cast<std::size_t>(tailSize)), head, lines) : std::string();
  if (ok && !WriteAll(fd, bytes)) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace quendal
