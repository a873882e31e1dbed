#include "standin/server_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "host/wire.h"
#include "host/wire_posix.h"

namespace quendal::standin {
namespace {

namespace wire = host::wire;

// A client that stops reading its replies must not hold the host forever.
constexpr int kSendTimeoutSeconds = 120;

std::string Errno() { return std::strerror(errno); }

std::string OctalMode(mode_t mode) {
  char b[16];
  std::snprintf(b, sizeof b, "%04o", static_cast<unsigned>(mode & 07777));
  return b;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a process listens on the socket at path (a connect that is not refused).
bool SomeoneListens(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const bool listening = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return listening;
}

bool PeerIsSameUser(int fd, uid_t& peer) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  peer = credentials.uid;
  return credentials.uid == geteuid();
}

}  // namespace

std::string RunningObjectsFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/running-objects";
  return "/tmp/running-objects-" + std::to_string(geteuid());
}

bool PrepareRunningObjectsFolder(const std::string& folder, std::string& error) {
  if (mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken more than group and others; the owner needs all three.
    if (chmod(folder.c_str(), 0700) != 0) {
      error = "cannot set the mode of " + folder + ": " + Errno();
      return false;
    }
  } else if (errno != EEXIST) {
    error = "cannot create " + folder + ": " + Errno();
    return false;
  }
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) {
    error = "cannot examine " + folder + ": " + Errno();
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder; refusing to register there";
    return false;
  }
  if (st.st_uid != geteuid()) {
    error = folder + " is owned by user " + std::to_string(st.st_uid) + ", not by user " +
            std::to_string(geteuid()) + "; refusing to register there";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    error = folder + " is open to group or others (mode " + OctalMode(st.st_mode) +
            "); it must be 0700; refusing to register there";
    return false;
  }
  return true;
}

SocketServer::~SocketServer() { Close(); }

void SocketServer::Close() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
    unlink(path_.c_str());
  }
}

bool SocketServer::Listen(std::string& error) {
  sockaddr_un address;
  if (!FillAddress(path_, address)) {
    error = "the socket name " + path_ + " is too long for a Unix socket";
    return false;
  }
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path_ + " exists and is not a socket; refusing to replace it";
      return false;
    }
    if (SomeoneListens(address)) {
      error = "another host is already running at " + path_;
      return false;
    }
    if (unlink(path_.c_str()) != 0) {
      error = "cannot remove the stale socket " + path_ + ": " + Errno();
      return false;
    }
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot create a socket: " + Errno();
    return false;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = "cannot bind " + path_ + ": " + Errno();
    close(fd);
    return false;
  }
  if (chmod(path_.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
    error = "cannot listen on " + path_ + ": " + Errno();
    close(fd);
    unlink(path_.c_str());
    return false;
  }
  listenFd_ = fd;
  return true;
}

SocketServer::Outcome SocketServer::Serve(ObjectModel& model, bool once, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "cad-standin: poll failed: " << Errno() << '\n';
      return Outcome::kStopped;
    }
    if (fds[1].revents != 0) return Outcome::kStopped;
    if ((fds[0].revents & POLLIN) == 0) continue;

    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    uid_t peer = 0;
    if (!PeerIsSameUser(client, peer)) {
      std::cerr << "cad-standin: refused a client of user " << peer << " (this host runs as user "
                << geteuid() << ")\n";
      close(client);
      continue;
    }
    const timeval timeout{kSendTimeoutSeconds, 0};
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    bool talked = false;
    const Session session = ServeClient(client, model, stopFd, talked);
    if (session == Session::kHostDied) {
      // Dies as a crashed host would: no reply, no farewell in the trace.
      close(client);
      return Outcome::kHostDied;
    }
    close(client);
    // A connection that never sent anything (another instance checking whether we run) is no
    // client session.
    if (talked) model.Disconnect();
    if (session == Session::kStop) return Outcome::kStopped;
    if (once && talked) return Outcome::kOnceDone;
  }
}

SocketServer::Session SocketServer::ServeClient(int client, ObjectModel& model, int stopFd, bool& talked) {
  wire::FrameReader reader;
  char buffer[64 * 1024];
  for (;;) {
    pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Session::kEnded;
    }
    if (fds[1].revents != 0) return Session::kStop;
    if (fds[0].revents == 0) continue;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (reader.HasPartial()) std::cerr << "cad-standin: the client left in the middle of a message\n";
      return Session::kEnded;
    }
    talked = true;
    reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
    std::string payload;
    while (reader.Next(payload)) {
      wire::Request request;
      std::string why;
      if (!wire::DecodeRequest(payload, request, why)) {
        std::cerr << "cad-standin: dropped a client that sent a malformed message (" << why << ")\n";
        return Session::kEnded;
      }
      const Reply reply = model.Handle(request);
      if (reply.exitHost) return Session::kHostDied;
      std::string out;
      if (!wire::EncodeReply({reply.error, reply.value}, out)) {
        std::cerr << "cad-standin: a reply could not be encoded\n";
        return Session::kEnded;
      }
      if (!wire::SendAll(client, wire::FrameHeader(static_cast<std::uint32_t>(out.size())) + out)) {
        return Session::kEnded;
      }
    }
    if (reader.Broken()) {
      std::cerr << "cad-standin: dropped a client that announced a message over " << wire::kMaxFrame
                << " bytes\n";
      return Session::kEnded;
    }
  }
}

}  // namespace quendal::standin
