// The POSIX side of the stand-in wire: whole frames over a stream socket, each within a
// deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace quendal::host::wire {

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until deadline, rounded up and at most a day, for poll and socket timeouts;
// 0 once it has passed.
int MillisecondsLeft(Deadline deadline);

// Sends every byte by deadline, resuming after interruptions and partial writes and waiting for
// room as needed; false once the peer is gone, the socket fails or the deadline has passed
// (never a SIGPIPE). Works the same on blocking and non-blocking sockets.
bool SendAll(int fd, std::string_view bytes, Deadline deadline);

// Receives exactly size bytes by deadline; false at the end of the stream, on an error or at
// the deadline, however the bytes trickle in.
bool ReceiveAll(int fd, char* data, std::size_t size, Deadline deadline);

}  // namespace quendal::host::wire
