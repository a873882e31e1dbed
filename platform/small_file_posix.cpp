#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/real_platform.h"
#include "platform/small_file.h"

namespace quendal {
namespace {

class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

SmallFileRead ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  if (HoldsNul(path)) return SmallFileRead::kUnreadable;
  // Non-blocking: opening a named pipe for reading would otherwise wait for a writer, and a
  // serial line for its carrier.
  const ScopedFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? SmallFileRead::kMissing : SmallFileRead::kUnreadable;
  // What was opened is what is checked: the name may name something else by now.
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > limit) {
    return SmallFileRead::kUnreadable;
  }
  return ReadOpenedFile(
      static_cast<std::size_t>(st.st_size), limit,
      [&](char* into, std::size_t most) -> long long {
        for (;;) {
          const ssize_t n = read(fd.get(), into, most);
          if (n >= 0 || errno != EINTR) return n;
        }
      },
      bytes);
}

}  // namespace quendal
