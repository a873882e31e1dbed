/*
 * Moves an exact number of bytes over a socket under one absolute deadline. SendAll and ReceiveAll
 * try the transfer first and turn to WaitFor only when the socket has no room or no data, then try
 * again. As the deadline is a point in time, repeated waits share it instead of each starting
 * afresh.
 */
#include "host/wire_posix.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace quendal::host::wire {
namespace {

// Waits until fd is ready for events; false at the deadline or when poll fails.
bool WaitFor(int fd, short events, Deadline deadline) {
  // The time left is computed anew on each turn, so a signal that interrupts poll does not
  // lengthen the wait.
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd p{fd, events, 0};
    const int rc = poll(&p, 1, left);
    if (rc < 0 && errno == EINTR) continue;
    // Readiness, or a hang-up or an error that the next send or recv reports.
    return rc > 0;
  }
}

}  // namespace

int MillisecondsLeft(Deadline deadline) {
  // Rounding up turns 0.2 ms into 1, so WaitFor still polls instead of giving up early; a passed
  // deadline is negative here and becomes 0.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
}

bool SendAll(int fd, std::string_view bytes, Deadline deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_DONTWAIT keeps even a blocking socket from stalling in send, where the deadline could
    // not interrupt it.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, char* data, std::size_t size, Deadline deadline) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = recv(fd, data + got, size - got, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLIN, deadline)) return false;
      continue;
    }
    // 0 is the end of the stream; bytes that arrived before it stay in data although the result is
    // false.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace quendal::host::wire
