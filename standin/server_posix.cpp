#include "standin/server_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "host/wire.h"

namespace quendal::standin {
namespace {

namespace wire = host::wire;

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
  Outcome outcome = Outcome::kStopped;
  for (bool serving = true; serving;) {
    if (acceptPausedUntil_ && Clock::now() >= *acceptPausedUntil_) acceptPausedUntil_.reset();
    // A negative descriptor is left out by poll: the listener while accepting pauses.
    std::vector<pollfd> fds = {{acceptPausedUntil_ ? -1 : listenFd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
    // A client with a reply still to take is not read from until it has taken it.
    for (const Client& c : clients_) {
      fds.push_back({c.fd, static_cast<short>(c.outbox.empty() ? POLLIN : POLLOUT), 0});
    }
    if (poll(fds.data(), fds.size(), PollTimeout(Clock::now())) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "cad-standin: poll failed: " << Errno() << '\n';
      break;
    }
    if (fds[1].revents != 0) break;

    // Served in turn, one call at a time; clients accepted below wait for the next round.
    const Clock::time_point now = Clock::now();
    std::vector<std::size_t> gone;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      Client& c = clients_[i];
      const short events = fds[i + 2].revents;
      Step step = Step::kGoOn;
      const bool midMessage = c.reader.HasPartial() || !c.outbox.empty();
      if (events & POLLOUT) {
        step = Write(c);
        // The reply taken, what the client sent meanwhile is served.
        if (step == Step::kGoOn && c.outbox.empty()) step = ServeRequests(c, model);
      } else if (events & (POLLIN | POLLHUP | POLLERR)) {
        step = Read(c, model);
      } else if (midMessage && now - c.lastProgress >= silenceLimit_) {
        std::cerr << "cad-standin: dropped a client silent for "
                  << static_cast<double>(silenceLimit_.count()) / 1000 << " s in the middle of a message\n";
        step = Step::kDrop;
      } else if (!midMessage && !c.talked && now - c.lastProgress >= idleLimit_) {
        // Only a connection that never said anything: a client that attached holds its
        // references for as long as it lives, as it would with a real server.
        std::cerr << "cad-standin: dropped a client that sent nothing for "
                  << static_cast<double>(idleLimit_.count()) / 1000 << " s\n";
        step = Step::kDrop;
      }
      if (step == Step::kHostDied) {
        // Dies as a crashed host would: no reply, no farewell in the trace.
        for (Client& other : clients_) close(other.fd);
        clients_.clear();
        return Outcome::kHostDied;
      }
      if (step == Step::kDrop) gone.push_back(i);
    }
    for (std::size_t k = gone.size(); k-- > 0;) {
      Client& c = clients_[gone[k]];
      const bool first = firstClient_ == c.id;
      Drop(c, model);
      clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(gone[k]));
      if (once && first) {
        outcome = Outcome::kOnceDone;
        serving = false;
      }
    }
    if (serving && (fds[0].revents & POLLIN)) Accept(now);
  }
  for (Client& c : clients_) Drop(c, model);
  clients_.clear();
  return outcome;
}

void SocketServer::Accept(Clock::time_point now) {
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    // The waiting client stays in the backlog, and the listener stays readable: polling it again
    // at once would only spin. A descriptor or memory may be free after a pause.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Written straight to the descriptor: with none free, the stream's locale machinery is the
      // last thing to lean on (the sanitizers' checks of it need a descriptor of their own).
      char line[160];
      const long ms = static_cast<long>(kAcceptPause.count());
      const int n = std::snprintf(line, sizeof line,
                                  "cad-standin: cannot accept a client now (%s); trying again in %ld.%ld s\n",
                                  Errno().c_str(), ms / 1000, ms / 100 % 10);
      if (n > 0) (void)!::write(STDERR_FILENO, line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
      acceptPausedUntil_ = now + kAcceptPause;
    }
    return;
  }
  uid_t peer = 0;
  if (!PeerIsSameUser(fd, peer)) {
    std::cerr << "cad-standin: refused a client of user " << peer << " (this host runs as user " << geteuid()
              << ")\n";
    close(fd);
    return;
  }
  Client c;
  c.fd = fd;
  c.id = nextClient_++;
  c.lastProgress = Clock::now();
  clients_.push_back(std::move(c));
}

SocketServer::Step SocketServer::Read(Client& c, ObjectModel& model) {
  char buffer[64 * 1024];
  const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? Step::kGoOn : Step::kDrop;
  if (n == 0) {
    if (c.reader.HasPartial()) std::cerr << "cad-standin: the client left in the middle of a message\n";
    return Step::kDrop;
  }
  if (!firstClient_) firstClient_ = c.id;
  c.talked = true;
  c.lastProgress = Clock::now();
  c.reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
  return ServeRequests(c, model);
}

SocketServer::Step SocketServer::ServeRequests(Client& c, ObjectModel& model) {
  std::string payload;
  // One reply at a time: the next request waits until the client has taken the last reply.
  while (c.outbox.empty() && c.reader.Next(payload)) {
    wire::Request request;
    std::string why;
    if (!wire::DecodeRequest(payload, request, why)) {
      std::cerr << "cad-standin: dropped a client that sent a malformed message (" << why << ")\n";
      return Step::kDrop;
    }
    const Reply reply = model.Handle(request, c.id);
    if (reply.exitHost) return Step::kHostDied;
    std::string out;
    // A refused argument's position (from 0, natural order) travels as the failed reply's value.
    const wire::Value value =
        reply.badArgument ? wire::Value::I4(static_cast<std::int32_t>(*reply.badArgument)) : reply.value;
    wire::Reply answer;
    answer.error = reply.Returned();
    if (reply.raised) {
      answer.scode = reply.error;
      answer.description = reply.description;
    }
    answer.value = value;
    answer.byRef = reply.byRef;
    if (!wire::EncodeReply(answer, out)) {
      // A result the protocol cannot carry (a text beyond a frame) fails that call alone, as a
      // server fails a call whose result it cannot marshal.
      std::cerr << "cad-standin: the result of a call is too large to send; the call fails\n";
      wire::Reply failed;
      failed.error = host::kException;
      failed.scode = host::kFail;
      failed.description = "the result is too large to send";
      const bool encoded = wire::EncodeReply(failed, out);
      if (!encoded) return Step::kDrop;
    }
    c.outbox += wire::FrameHeader(static_cast<std::uint32_t>(out.size())) + out;
    // Answered before anything later in the stream is looked at.
    if (Write(c) == Step::kDrop) return Step::kDrop;
  }
  if (c.reader.Broken()) {
    std::cerr << "cad-standin: dropped a client that announced a message over " << wire::kMaxFrame
              << " bytes\n";
    return Step::kDrop;
  }
  return Step::kGoOn;
}

SocketServer::Step SocketServer::Write(Client& c) {
  while (!c.outbox.empty()) {
    const ssize_t n = send(c.fd, c.outbox.data(), c.outbox.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::kGoOn;  // the rest when it reads
    if (n <= 0) return Step::kDrop;
    c.outbox.erase(0, static_cast<std::size_t>(n));
    c.lastProgress = Clock::now();
  }
  return Step::kGoOn;
}

void SocketServer::Drop(Client& c, ObjectModel& model) {
  close(c.fd);
  c.fd = -1;
  // A connection that never sent anything (another instance checking whether we run) is no
  // client session.
  if (c.talked) model.Disconnect(c.id);
}

int SocketServer::PollTimeout(Clock::time_point now) const {
  std::optional<Clock::duration> wait;
  for (const Client& c : clients_) {
    const bool midMessage = c.reader.HasPartial() || !c.outbox.empty();
    if (!midMessage && c.talked) continue;  // an attached client may sit idle as long as it likes
    const Clock::duration left =
        std::max(Clock::duration::zero(), c.lastProgress + (midMessage ? silenceLimit_ : idleLimit_) - now);
    if (!wait || left < *wait) wait = left;
  }
  if (acceptPausedUntil_) {
    const Clock::duration left = std::max(Clock::duration::zero(), *acceptPausedUntil_ - now);
    if (!wait || left < *wait) wait = left;
  }
  if (!wait) return -1;
  // Rounded up, so that the limit has passed when poll returns.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
}

}  // namespace quendal::standin
