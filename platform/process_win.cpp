#include <windows.h>

#include "platform/real_platform.h"
#include "platform/wide_text_win.h"

namespace quendal {

void RealPlatformServices::EndProcess(int status) {
  // At once; the COM runtime releases what we still hold in the host when the process goes.
  ExitProcess(static_cast<UINT>(status));
}

std::string RealPlatformServices::ExecutableFolder() {
  // Grow the buffer until the whole name fits: the folder may be a long path.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  const size_t cut = name.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::string() : Narrow(std::wstring_view(name).substr(0, cut));
}

char RealPlatformServices::FolderSeparator() { return '\\'; }

}  // namespace quendal
