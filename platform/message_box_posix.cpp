// Without a desktop the message box is written to standard error: a line "ICON: CAPTION", then
// each line of the text indented by two spaces. Checks outside the program parse exactly this.
#include <cstdio>
#include <string>

#include "platform/real_platform.h"

namespace quendal {

void RealPlatformServices::ShowMessage(const std::string& text, Icon icon, const std::string& caption) {
  const char* name = icon == Icon::kInformation   ? "information"
                     : icon == Icon::kExclamation ? "exclamation"
                                                  : "critical";
  std::string out = std::string(name) + ": " + caption + "\n";
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type end = text.find("\r\n", start);
    out += "  " + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 2;
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quendal
