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
      // Control characters, and the controls that reorder text on screen (embeddings,
      // overrides, isolates) or break it (line and paragraph separators): a name holding one
      // shows as another name in a file list.
      return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
             (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
  }
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of the device name a component starts with, as Windows reads one: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0-COM9 or LPT0-LPT9 (also with the superscript digits 1, 2 and 3) in
// any case, alone or followed by spaces, dots or an extension; 0 when the component names no
// device.
std::size_t DeviceNameLength(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper;
  for (char c : stem) upper += AsciiUpper(c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return 3;
  if (upper == "CONIN$") return 6;
  if (upper == "CONOUT$") return 7;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return 0;
  const std::string_view digit = std::string_view(upper).substr(3);
  if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return 4;
  // U+00B9, U+00B2, U+00B3 in UTF-8.
  if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return 5;
  return 0;
}

}  // namespace

std::string PathSafeValue(std::string_view value) {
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
  // Windows drops a component of dots and spaces only, and sends one named like a device to the
  // device: the same names on every platform, so the same settings give the same files.
  if (!out.empty() && out.find_first_not_of(". ") == std::string::npos) return std::string(out.size(), '_');
  if (const std::size_t device = DeviceNameLength(out))
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(device), '_');
  return out;
}

}  // namespace quendal
