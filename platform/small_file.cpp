/*
 * Reads through a callback into a local buffer and hands it to bytes only on success, so a failure
 * leaves bytes as it was.
 */
#include "platform/small_file.h"

#include <algorithm>

namespace quendal {

SmallFileRead ReadOpenedFile(std::size_t size, std::size_t limit,
                             const std::function<long long(char* into, std::size_t most)>& read,
                             std::string& bytes) {
  // The spare byte lets an unchanged file reach its end without growing the buffer: 10 bytes get
  // 11.
  std::string buffer(std::min(size, limit) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == buffer.size()) {
      if (buffer.size() > limit) break;
      buffer.resize(std::min(limit + 1, buffer.size() * 2));
    }
    const long long n = read(buffer.data() + got, buffer.size() - got);
    if (n < 0) return SmallFileRead::kUnreadable;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return SmallFileRead::kUnreadable;
  buffer.resize(got);
  bytes = std::move(buffer);
  return SmallFileRead::kRead;
}

}  // namespace quendal
