#include "naming/text.h"

#include "platform/utf8.h"

namespace quendal {

void ReplaceAll(std::string& text, std::string_view find, std::string_view by) {
  if (find.empty()) return;
  std::string::size_type pos = text.find(find);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::string::size_type start = 0;
  while (pos != std::string::npos) {
    out.append(text, start, pos - start);
    out.append(by);
    start = pos + find.size();
    pos = text.find(find, start);
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

namespace {

bool Reserved(char32_t cp) {
  switch (cp) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
  }
}

}  // namespace

std::string PathSafeValue(std::string_view value) {
  if (value == ".") return "_";
  if (value == "..") return "__";
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(value, i, cp);
    if (len == 0) {
      out += '_';
      ++i;
      continue;
    }
    if (Reserved(cp)) {
      out += '_';
    } else {
      out.append(value.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace quendal
