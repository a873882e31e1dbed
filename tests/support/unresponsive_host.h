// A host that misbehaves at the socket, registered where the real one would be: one that
// listens but never accepts, one whose backlog is full, and one that answers its last request a
// byte at a time. POSIX only.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quendal::testing {

class UnresponsiveHost {
 public:
  enum class Kind { kNeverAccepts, kFullBacklog, kTrickles };

  // Binds runtime/running-objects/SolidEdge.Application. kTrickles accepts one client and answers
  // its requests in turn with answers (whole frames as they go on the wire); the last answer goes
  // out one byte every interval.
  UnresponsiveHost(const std::filesystem::path& runtime, Kind kind, std::vector<std::string> answers = {},
                   std::chrono::milliseconds interval = std::chrono::seconds(10))
      : answers_(std::move(answers)), interval_(interval) {
    const std::filesystem::path folder = runtime / "running-objects";
    std::filesystem::create_directories(folder);
    ::chmod(runtime.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    const std::string path = (folder / "SolidEdge.Application").string();
    ::unlink(path.c_str());
    address_.sun_family = AF_UNIX;
    std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0) return;
    if (::listen(listen_, kind == Kind::kFullBacklog ? 0 : 8) != 0) return;
    if (kind == Kind::kFullBacklog) {
      // Connections nobody accepts, until the next one finds no room.
      for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0) {
          ::close(fd);
          ready_ = errno == EAGAIN;
          break;
        }
        queued_.push_back(fd);
      }
      return;
    }
    ready_ = true;
    if (kind == Kind::kTrickles) thread_ = std::thread([this] { Serve(); });
  }

  ~UnresponsiveHost() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : queued_) ::close(fd);
    if (listen_ >= 0) ::close(listen_);
    ::unlink(address_.sun_path);
  }
  UnresponsiveHost(const UnresponsiveHost&) = delete;
  UnresponsiveHost& operator=(const UnresponsiveHost&) = delete;

  bool ready() const { return ready_; }
  // Bytes the client sent after the slow answer had begun (another request, a release).
  std::size_t bytesAfterTheSlowAnswer() const { return after_; }
  // Whether the client closed the connection while the slow answer was still going out.
  bool clientLeftDuringTheSlowAnswer() const { return left_; }

 private:
  // Waits for fd to be readable; false when the test is over.
  bool Readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  // Reads one whole frame; false when the client left or the test is over.
  bool ReadFrame(int fd) {
    std::string bytes;
    std::size_t want = 4;
    while (bytes.size() < want) {
      if (!Readable(fd)) return false;
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, want - bytes.size()), 0);
      if (n <= 0) return false;
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() == 4 && want == 4) {
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[i]);
        want += size;
      }
    }
    return true;
  }

  void Serve() {
    if (!Readable(listen_)) return;
    const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    for (std::size_t k = 0; k < answers_.size(); ++k) {
      if (!ReadFrame(client)) break;
      if (k + 1 < answers_.size()) {
        ::send(client, answers_[k].data(), answers_[k].size(), MSG_NOSIGNAL);
        continue;
      }
      for (char byte : answers_[k]) {
        const auto next = std::chrono::steady_clock::now() + interval_;
        if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1) {
          left_ = true;
          break;
        }
        while (!stop_ && std::chrono::steady_clock::now() < next) {
          pollfd p{client, POLLIN, 0};
          if (::poll(&p, 1, 20) <= 0) continue;
          char buffer[4096];
          const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n > 0) after_ += static_cast<std::size_t>(n);
          if (n == 0) {
            left_ = true;
            break;
          }
        }
        if (left_ || stop_) break;
      }
    }
    ::close(client);
  }

  std::vector<std::string> answers_;
  std::chrono::milliseconds interval_;
  sockaddr_un address_{};
  int listen_ = -1;
  std::vector<int> queued_;
  bool ready_ = false;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> left_{false};
  std::atomic<std::size_t> after_{0};
};

}  // namespace quendal::testing
