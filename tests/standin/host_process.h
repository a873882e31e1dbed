// The real cad-standin process for tests: started with a private runtime folder, its standard
// output and error captured, and a raw protocol client to talk to it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/wire.h"
#include "standin_test_support.h"

namespace quendal::standin::testing {

namespace wire = host::wire;

// Generous bounds so that a broken host fails the test instead of hanging it; never a measure.
constexpr auto kPatience = std::chrono::seconds(30);

inline std::string DrainFd(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

// Environment changes for the child: name -> value, or no value to remove it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class HostProcess {
 public:
  // Starts STANDIN_BIN with args and XDG_RUNTIME_DIR=runtime (unless env says otherwise), through
  // launcher when one is given (a command that ends by executing the rest of its arguments, found
  // on PATH).
  HostProcess(const std::vector<std::string>& args, const fs::path& runtime, const EnvChanges& env = {},
              const std::vector<std::string>& launcher = {}) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      // Only the three standard streams: what the test runner leaves open (a CI job's pipes, a
      // shell's high descriptors) is not the host's, and would skew its descriptor numbers.
      close_range(3, ~0U, 0);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      for (const auto& [name, value] : env) {
        if (value) {
          setenv(name.c_str(), value->c_str(), 1);
        } else {
          unsetenv(name.c_str());
        }
      }
      std::vector<std::string> all = launcher;
      all.push_back(STANDIN_BIN);
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~HostProcess() {
    if (pid_ > 0) Stop(SIGKILL);
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Reads standard output up to the first line; true when it is "ready".
  bool WaitReady() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      const ssize_t n = read(out_, &c, 1);
      if (n <= 0) return false;
      if (c == '\n') return line == "ready";
      line += c;
    }
    return false;
  }

  // Sends sig and waits for the end; the exit status, or 128 + signal for a killed process.
  int Stop(int sig = SIGTERM) {
    if (pid_ <= 0) return status_;
    kill(pid_, sig);
    return Wait();
  }

  // Waits for the process to end by itself (kills it after kPatience); as Stop.
  int Wait() {
    if (pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  pid_t pid() const { return pid_; }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }

  // The rest of standard output / error; only after the process has ended.
  std::string Stdout() { return DrainFd(out_); }
  std::string Stderr() {
    if (stderrText_.empty()) stderrText_ = DrainFd(err_);
    return stderrText_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  int out_ = -1, err_ = -1;
  std::string stderrText_;
};

// Runs cad-standin to its end and returns exit status, standard output and standard error.
struct Finished {
  int status;
  std::string out, err;
};
inline Finished RunToEnd(const std::vector<std::string>& args, const fs::path& runtime,
                         const EnvChanges& env = {}) {
  HostProcess p(args, runtime, env);
  const int status = p.Wait();
  return {status, p.Stdout(), p.Stderr()};
}

// Speaks the protocol directly, to check the host's side of it.
// A payload as it travels: its length first.
inline std::string Framed(const std::string& payload) {
  return wire::FrameHeader(static_cast<std::uint32_t>(payload.size())) + payload;
}

// The payload of a client's first request: the application by its interface.
inline std::string ConnectPayload(const std::string& iid = "{DED89DB0-45B6-11CE-B307-0800363A1E02}") {
  wire::Request r;
  r.type = wire::RequestType::kConnect;
  r.text = iid;
  std::string payload;
  wire::EncodeRequest(r, payload);
  return payload;
}

class RawClient {
 public:
  explicit RawClient(const std::string& socketPath) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
    const timeval timeout{30, 0};
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Half-closes the connection: the host sees the end of the stream.
  void EndSending() {
    if (fd_ >= 0) shutdown(fd_, SHUT_WR);
  }

  bool Send(const std::string& bytes) {
    return fd_ >= 0 &&
           send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // One request and its reply; nothing when the host closed the connection instead.
  std::optional<wire::Reply> Call(const wire::Request& request) {
    std::string payload;
    if (!wire::EncodeRequest(request, payload)) return std::nullopt;
    if (!Send(Framed(payload))) return std::nullopt;
    return Receive();
  }

  std::optional<wire::Reply> Receive() {
    std::string header(4, '\0');
    if (!ReceiveExactly(header)) return std::nullopt;
    std::uint32_t size;
    if (!wire::ParseFrameHeader(
            std::span<const std::uint8_t, 4>(reinterpret_cast<const std::uint8_t*>(header.data()), 4),
            size)) {
      return std::nullopt;
    }
    std::string payload(size, '\0');
    if (!ReceiveExactly(payload)) return std::nullopt;
    wire::Reply reply;
    std::string why;
    if (!wire::DecodeReply(payload, reply, why)) return std::nullopt;
    return reply;
  }

  // True when the host has closed the connection (end of stream).
  bool ClosedByHost() {
    char c;
    return fd_ >= 0 && recv(fd_, &c, 1, 0) == 0;
  }

  // Shorthands.
  std::optional<wire::Reply> Connect(const std::string& iid = "{DED89DB0-45B6-11CE-B307-0800363A1E02}") {
    if (!Send(Framed(ConnectPayload(iid)))) return std::nullopt;
    return Receive();
  }
  std::optional<wire::Reply> Invoke(wire::ObjectId object, DispId member, host::InvokeFlags flags,
                                    std::vector<wire::Value> args = {}) {
    wire::Request r;
    r.type = wire::RequestType::kInvoke;
    r.object = object;
    r.member = member;
    r.flags = flags;
    r.args = std::move(args);
    return Call(r);
  }
  std::optional<wire::Reply> Release(wire::ObjectId object) {
    wire::Request r;
    r.type = wire::RequestType::kRelease;
    r.object = object;
    return Call(r);
  }

 private:
  bool ReceiveExactly(std::string& buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = recv(fd_, buffer.data() + got, buffer.size() - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
};

// A private runtime folder (mode 0700, as a login session's is) with the scenario and trace
// files beside it.
class HostFiles {
 public:
  explicit HostFiles(const nlohmann::json& scenario) {
    fs::create_directory(runtime());
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(scenarioPath(), scenario.dump(2));
  }
  fs::path runtime() const { return dir_.path() / "runtime"; }
  fs::path folder() const { return runtime() / "running-objects"; }
  std::string socketPath() const { return (folder() / "SolidEdge.Application").string(); }
  std::string scenarioPath() const { return dir_ / "scenario.json"; }
  std::string tracePath() const { return dir_ / "trace.jsonl"; }
  const TempDir& dir() const { return dir_; }
  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> a = {scenarioPath(), "--trace", tracePath()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  std::vector<nlohmann::json> Trace() const {
    std::vector<nlohmann::json> events;
    std::istringstream in(ReadFile(tracePath()));
    std::string line;
    while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line));
    return events;
  }

 private:
  TempDir dir_;
};

// In a forked child: become user nobody (65534) but keep the right to pass the private runtime
// folder (CAP_DAC_OVERRIDE), so only the peer's user id differs. 0 on success, else a status of
// 10 or more to _exit with (changing user is not possible here).
inline int BecomeNobodyKeepingFolderAccess() {
  if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
      setresuid(65534, 65534, 65534) != 0) {
    return 10;
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
  return syscall(SYS_capset, &header, data) != 0 ? 11 : 0;
}

}  // namespace quendal::standin::testing
