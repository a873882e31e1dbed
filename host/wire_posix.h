// The POSIX side of the stand-in wire: writing a whole frame to a stream socket, for the
// program's transport and the stand-in's server alike.
#pragma once

#include <string_view>

namespace quendal::host::wire {

// Sends every byte, resuming after interruptions and partial writes; false once the peer is gone
// or the socket fails (never a SIGPIPE). A send timeout on the socket makes a stalled peer fail.
bool SendAll(int fd, std::string_view bytes);

}  // namespace quendal::host::wire
