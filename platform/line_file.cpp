#include "platform/line_file.h"

namespace quendal {

std::string LinesToAppend(std::string_view tail, const std::string& head, const std::string& lines) {
  if (tail.empty()) return head + lines;
  // A line ended by LF alone (a record edited elsewhere) is whole, too.
  if (tail.back() == '\n') return lines;
  // A line cut between its CR and its LF needs only the LF.
  return (tail.back() == '\r' ? "\n" : "\r\n") + lines;
}

}  // namespace quendal
