// The bytes of a text file saved as UTF-16 with its byte order mark, as an editor writes one.
#pragma once

#include <string>
#include <string_view>

namespace quendal::testing {

inline std::string Utf16File(std::u16string_view text, bool bigEndian = false) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

}  // namespace quendal::testing
