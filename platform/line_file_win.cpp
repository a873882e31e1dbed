#include <windows.h>

#include "platform/line_file.h"
#include "platform/real_platform.h"
#include "platform/wide_text_win.h"
#include "platform/write_all_win.h"

namespace quendal {

bool AppendLines(const std::string& path, const std::string& head, const std::string& lines) {
  if (path.empty() || HoldsNul(path)) return false;
  // Others may read the record while it grows; nobody may write it at the same time, and a
  // program that holds it against writing (a spreadsheet that has it open) refuses the open.
  // Without FILE_WRITE_DATA every write lands at the file's end.
  HANDLE file = CreateFileW(Widen(path).c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(file) == FILE_TYPE_DISK;
  // Windows refuses to open a read-only file for writing; checked on the handle as well, so that
  // no account that the file system lets past it (an administrator's, root's under Wine) writes
  // into it.
  BY_HANDLE_FILE_INFORMATION information{};
  if (ok && (!GetFileInformationByHandle(file, &information) ||
             (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)) {
    ok = false;
  }
  LARGE_INTEGER size{};
  if (ok && !GetFileSizeEx(file, &size)) ok = false;
  char tail[2];
  DWORD tailSize = 0;
  if (ok && size.QuadPart > 0) {
    LARGE_INTEGER from{};
    from.QuadPart = size.QuadPart >= 2 ? size.QuadPart - 2 : 0;
    const DWORD want = static_cast<DWORD>(size.QuadPart - from.QuadPart);
    if (!SetFilePointerEx(file, from, nullptr, FILE_BEGIN) || !ReadFile(file, tail, want, &tailSize, nullptr) ||
        tailSize == 0) {
      ok = false;
    }
  }
  const std::string bytes = ok ? LinesToAppend(std::string_view(tail, tailSize), head, lines) : std::string();
  if (ok && !WriteAll(file, bytes)) ok = false;
  if (!CloseHandle(file)) ok = false;
  return ok;
}

}  // namespace quendal
