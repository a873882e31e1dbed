// Reading a small file whole, opened once and checked through the opened handle: a name swapped
// between a check and an open (for a named pipe, a device, a folder) can neither block the run
// nor feed it something endless.
#pragma once

#include <cstddef>
#include <string>

namespace quendal {

enum class SmallFileRead { kRead, kMissing, kUnreadable };

// Reads the file at path (UTF-8) into bytes when it is a regular file of at most limit bytes.
// kMissing: no such file (or folder above it); kUnreadable: anything else that is not such a
// file, or that cannot be read, or that has grown beyond limit while it was read. The open
// never waits (a named pipe without a writer, a terminal) and never makes a terminal the
// program's own.
SmallFileRead ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes);

}  // namespace quendal
