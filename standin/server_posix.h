// The stand-in host's registration as a running object on POSIX: a Unix stream socket named for
// the program id in the per-user running-objects folder. Like a real application it serves
// several clients at once, one call at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/object_model.h"

namespace quendal::standin {

// $XDG_RUNTIME_DIR/running-objects, or /tmp/running-objects-UID when that is unset or not an
// absolute path.
std::string RunningObjectsFolder();

// Creates the folder (mode 0700) when missing, and refuses one that is not a plain folder, is
// owned by another user, or is open to group or others.
bool PrepareRunningObjectsFolder(const std::string& folder, std::string& error);

class SocketServer {
 public:
  enum class Outcome { kStopped, kOnceDone, kHostDied };

  // A client silent for this long in the middle of a message (or not reading its reply) is dropped.
  static constexpr std::chrono::milliseconds kSilenceLimit{60000};
  // A connection that has sent nothing for this long since it opened is dropped; a client that
  // has attached is never dropped for sitting idle.
  static constexpr std::chrono::milliseconds kIdleLimit{300000};
  // How long accepting pauses when a client cannot be accepted (no descriptor, no memory).
  static constexpr std::chrono::milliseconds kAcceptPause{200};

  explicit SocketServer(std::string socketPath, std::chrono::milliseconds silenceLimit = kSilenceLimit,
                        std::chrono::milliseconds idleLimit = kIdleLimit)
      : path_(std::move(socketPath)), silenceLimit_(silenceLimit), idleLimit_(idleLimit) {}
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Binds and listens, replacing a socket left by a dead instance; refuses when another instance
  // answers there or something other than a socket has the name.
  bool Listen(std::string& error);

  // Serves clients until a byte arrives on stopFd, or (once) the first client has gone, or an
  // {"exitAtCall"} fault fires. The first client is the first connection that sent something;
  // others may come and go before it leaves. A client of another user is turned away before it is
  // served. Clients connected at the same time are served in the order their requests arrive; a
  // client that sits idle or sends slowly never holds up the others. A client holds at most one
  // reply it has not taken: what it sends meanwhile waits, first in its stream's buffer, then in
  // the socket, so a client that sends and never reads cannot make the host grow.
  Outcome Serve(ObjectModel& model, bool once, int stopFd);

  // Closes the listening socket and removes its name.
  void Close();

 private:
  using Clock = std::chrono::steady_clock;
  struct Client {
    int fd = -1;
    ClientId id = kFirstClient;
    host::wire::FrameReader reader;
    std::string outbox;  // reply bytes not yet taken by the client
    bool talked = false;
    Clock::time_point lastProgress;
  };
  enum class Step { kGoOn, kDrop, kHostDied };

  void Accept(Clock::time_point now);
  Step Read(Client& client, ObjectModel& model);
  // Serves the whole requests the client has sent, one by one, while it has taken every reply.
  Step ServeRequests(Client& client, ObjectModel& model);
  Step Write(Client& client);
  // Closes the client's connection; a client that talked ends its session in the model.
  void Drop(Client& client, ObjectModel& model);
  // How long poll may wait before the next client may be silent too long; -1: no limit.
  int PollTimeout(Clock::time_point now) const;

  std::string path_;
  std::chrono::milliseconds silenceLimit_;
  std::chrono::milliseconds idleLimit_;
  int listenFd_ = -1;
  // While set, the listening socket is not polled: accepting failed for want of a resource.
  std::optional<Clock::time_point> acceptPausedUntil_;
  std::vector<Client> clients_;
  ClientId nextClient_ = 1;
  std::optional<ClientId> firstClient_;
};

}  // namespace quendal::standin
