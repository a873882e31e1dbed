// Without a desktop the message box is written to standard error: a line "ICON: CAPTION", then
// each line of the text indented by two spaces. Checks outside the program parse exactly this, so
// every line break a text can hold (CR LF, a lone CR, a lone LF) starts an indented line: no
// text, not even a path from the host, can forge a line of its own.
#include <cstdio>
#include <string>

#include "platform/real_platform.h"

namespace quendal {

void RealPlatformServices::ShowMessage(const std::string& text, Icon icon, const std::string& caption) {
  const char* name = icon == Icon::kInformation   ? "information"
                     : icon == Icon::kExclamation ? "exclamation"
                                                  : "critical";
  std::string out = std::string(name) + ": " + caption + "\n  ";
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\n  ";
    } else {
      out += c;
    }
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quendal
