#include "platform/path_key.h"

#include <windows.h>

#include "platform/real_platform.h"
#include "platform/wide_text_win.h"

namespace quendal {

std::string PathKey(const std::string& path) {
  if (path.empty() || HoldsNul(path)) return path;
  const std::wstring wide = Widen(path);
  // Absolute and normal as Windows itself makes it for every file service: `\` for `/`, the
  // `.` and `..` steps gone, trailing dots and blanks of a name dropped.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return path;
  full.resize(size);
  // Letter case as the file systems fold it: upper case by the invariant table, never the
  // user's language (a Turkish i must not make two files of one).
  const int length = static_cast<int>(full.size());
  const int folded = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(), length, nullptr, 0,
                                   nullptr, nullptr, 0);
  if (folded <= 0) return Narrow(full);
  std::wstring upper(static_cast<std::size_t>(folded), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(), length, upper.data(), folded, nullptr,
                nullptr, 0);
  return Narrow(upper);
}

bool HasFolder(const std::string& fullName) { return fullName.find_first_of("\\/:") != std::string::npos; }

}  // namespace quendal
