#include <windows.h>

#include <algorithm>

#include "platform/real_platform.h"
#include "platform/small_file.h"
#include "platform/wide_text_win.h"

namespace quendal {
namespace {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

SmallFileRead ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  if (HoldsNul(path)) return SmallFileRead::kUnreadable;
  // A folder does not open without backup semantics; others may go on writing or renaming the
  // file while it is read, as they may with every editor's file.
  const ScopedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SmallFileRead::kMissing
                                                                          : SmallFileRead::kUnreadable;
  }
  // What was opened is what is checked: a pipe or a device is no settings file.
  LARGE_INTEGER size{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > limit) {
    return SmallFileRead::kUnreadable;
  }
  return ReadOpenedFile(
      static_cast<std::size_t>(size.QuadPart), limit,
      [&](char* into, std::size_t most) -> long long {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(most, 1u << 30));
        if (!ReadFile(file.get(), into, want, &n, nullptr)) return -1;
        return n;
      },
      bytes);
}

}  // namespace quendal
