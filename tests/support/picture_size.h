// The pixel size of a picture the host wrote, read from the file itself.
#pragma once

#include <string>
#include <utility>

namespace quendal::testing {

// Width and height of a baseline or progressive JPEG, from its first frame header; -1, -1 when
// there is none.
inline std::pair<int, int> JpegSize(const std::string& bytes) {
  for (size_t i = 2; i + 9 < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) != 0xFF) return {-1, -1};
    const unsigned char marker = static_cast<unsigned char>(bytes[i + 1]);
    const auto byteAt = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      return {byteAt(i + 7) << 8 | byteAt(i + 8), byteAt(i + 5) << 8 | byteAt(i + 6)};
    }
    i += 2 + (byteAt(i + 2) << 8 | byteAt(i + 3));
  }
  return {-1, -1};
}

}  // namespace quendal::testing
