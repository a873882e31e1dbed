// The stand-in host's registration as a running object on POSIX: a Unix stream socket named for
// the program id in the per-user running-objects folder, serving one client at a time.
#pragma once

#include <string>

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

  explicit SocketServer(std::string socketPath) : path_(std::move(socketPath)) {}
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Binds and listens, replacing a socket left by a dead instance; refuses when another instance
  // answers there or something other than a socket has the name.
  bool Listen(std::string& error);

  // Serves clients until a byte arrives on stopFd, or (once) the first client has gone, or an
  // {"exitAtCall"} fault fires. A client of another user is turned away before it is served.
  Outcome Serve(ObjectModel& model, bool once, int stopFd);

  // Closes the listening socket and removes its name.
  void Close();

 private:
  enum class Session { kEnded, kStop, kHostDied };
  Session ServeClient(int client, ObjectModel& model, int stopFd, bool& talked);

  std::string path_;
  int listenFd_ = -1;
};

}  // namespace quendal::standin
