// Reading a small file whole, opened once and checked through the opened handle: a name swapped
// between a check and an open (for a named pipe, a device, a folder) can neither block the run
// nor feed it something endless.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quendal {

enum class SmallFileRead { kRead, kMissing, kUnreadable };

// Reads the file at path (UTF-8) into bytes when it is a regular file of at most limit bytes.
// kMissing: no such file (or folder above it); kUnreadable: anything else that is not such a
// file, or that cannot be read, or that has grown beyond limit while it was read. The open
// never waits (a named pipe without a writer, a terminal) and never makes a terminal the
// program's own.
SmallFileRead ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes);

// The reading part of ReadSmallFile, for each platform's body: read(into, most) reads at most
// `most` bytes and gives how many (0 at the end, below 0 on failure). The buffer starts at the
// size the opened file has and grows only for a file that grows while it is read, to one byte
// beyond limit (which tells it from a file of exactly the limit).
SmallFileRead ReadOpenedFile(std::size_t size, std::size_t limit,
                             const std::function<long long(char* into, std::size_t most)>& read,
                             std::string& bytes);

}  // namespace quendal
