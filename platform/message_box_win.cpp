#include <windows.h>

#include "platform/real_platform.h"
#include "platform/wide_text_win.h"

namespace quendal {
namespace {

UINT IconFlag(Icon icon) {
  switch (icon) {
    case Icon::kInformation:
      return MB_ICONINFORMATION;
    case Icon::kExclamation:
      return MB_ICONEXCLAMATION;
    case Icon::kCritical:
      return MB_ICONERROR;
  }
  return 0;
}

}  // namespace

void RealPlatformServices::ShowMessage(const std::string& text, Icon icon, const std::string& caption) {
  // The program has no window: the box must come to the front by itself.
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
              MB_OK | IconFlag(icon) | MB_SETFOREGROUND);
}

}  // namespace quendal
