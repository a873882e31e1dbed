#include "naming/text.h"

#include <cstdint>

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

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when invalid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  std::size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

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
