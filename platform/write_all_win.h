// Writing a whole buffer through a Win32 file handle.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace quendal {

// Writes all of bytes to file, in pieces of at most 1 MiB; false when a write fails or writes
// nothing.
inline bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace quendal
