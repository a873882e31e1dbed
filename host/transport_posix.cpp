// The POSIX transport: host objects live in the cad-standin process, reached over the Unix
// socket it registers in the per-user running-objects folder. All objects of one attachment
// share one connection; each HostObject stands for one reference the host handed out and
// releases it when destroyed. A host that does not answer in time counts as gone: once the
// connection is lost, every call fails at once with kDisconnected, and nothing more is sent.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/call_retry.h"
#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "host/value_text.h"
#include "host/wire.h"
#include "host/wire_posix.h"

namespace quendal::host {
namespace {

using Clock = std::chrono::steady_clock;

std::string RunningObjectsFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/running-objects";
  return "/tmp/running-objects-" + std::to_string(geteuid());
}

class Connection {
 public:
  Connection(HostSession& session, int fd)
      : session_(session), fd_(fd), replyLimit_(session.posixDeadlines().reply) {}
  ~Connection() { Lose(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Lost() const { return fd_ < 0; }
  HostSession& session() const { return session_; }

  // Sends one request and waits for its whole reply, both within one deadline (by default the
  // one for later replies). Any failure of the stream (the host gone, no whole answer in time, a
  // reply that does not decode) loses the connection for good.
  HResult Call(const wire::Request& request, wire::Reply& reply) { return Call(request, reply, replyLimit_); }
  HResult Call(const wire::Request& request, wire::Reply& reply, std::chrono::milliseconds limit) {
    if (fd_ < 0) return kDisconnected;
    std::string payload;
    if (!wire::EncodeRequest(request, payload)) return kFail;  // nothing was sent
    const Clock::time_point deadline = Clock::now() + limit;
    if (!wire::SendAll(fd_, wire::FrameHeader(static_cast<std::uint32_t>(payload.size())) + payload,
                       deadline) ||
        !ReceiveFrame(payload, deadline)) {
      Lose();
      return kDisconnected;
    }
    std::string why;
    if (!wire::DecodeReply(payload, reply, why)) {
      Lose();
      return kDisconnected;
    }
    return kOk;
  }

 private:
  void Lose() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

  bool ReceiveFrame(std::string& payload, Clock::time_point deadline) {
    std::uint8_t header[wire::kFrameHeaderSize];
    if (!wire::ReceiveAll(fd_, reinterpret_cast<char*>(header), sizeof header, deadline)) return false;
    std::uint32_t size = 0;
    if (!wire::ParseFrameHeader(std::span<const std::uint8_t, wire::kFrameHeaderSize>(header), size))
      return false;
    payload.assign(size, '\0');
    return wire::ReceiveAll(fd_, payload.data(), size, deadline);
  }

  HostSession& session_;
  int fd_;
  std::chrono::milliseconds replyLimit_;
};

// Connects fd to address within limit. A full backlog makes connect wait for room; the send
// timeout bounds that wait on a Unix socket.
bool ConnectWithin(int fd, const sockaddr_un& address, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    const int left = wire::MillisecondsLeft(deadline);
    if (left == 0) return false;
    const timeval timeout{left / 1000, (left % 1000) * 1000};
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno != EINTR) return false;  // no socket, a stale one nobody listens on, or no room in time
  }
}

class RemoteObject final : public HostObject {
 public:
  RemoteObject(std::shared_ptr<Connection> connection, wire::ObjectId id)
      : connection_(std::move(connection)), id_(id) {}

  ~RemoteObject() override {
    if (connection_->Lost()) return;
    wire::Request request;
    request.type = wire::RequestType::kRelease;
    request.object = id_;
    wire::Reply ignored;
    connection_->Call(request, ignored);
  }

  HostError Invoke(DispId member, InvokeFlags flags, std::span<const Value> args, Value& result) override {
    return Call(member, flags, args, {}, result);
  }

  HostError InvokeByRef(DispId member, InvokeFlags flags, std::span<Value> args, Value& result) override {
    return Call(member, flags, args, args, result);
  }

  HResult GetAsText(DispId member, std::string& text) override {
    Value value;
    if (HResult hr = Invoke(member, kReadOrCall, {}, value); hr != kOk) return hr;
    return ValueToText(value, connection_->session().platform().DecimalSeparator(), text);
  }

 private:
  // out, when given, is args itself: its by-reference arguments take the values the host sent back.
  HostError Call(DispId member, InvokeFlags flags, std::span<const Value> args, std::span<Value> out,
                 Value& result) {
    result = Value::Empty();
    wire::Request request;
    request.type = wire::RequestType::kInvoke;
    request.object = id_;
    request.member = member;
    request.flags = flags;
    request.args.reserve(args.size());
    for (const Value& arg : args) {
      wire::Value w;
      if (!ToWire(arg, w)) return kTypeMismatch;
      request.args.push_back(std::move(w));
    }
    wire::Reply reply;
    HostError error = Send(request, reply);
    // Taken even on failure, so that a reference the host handed out anyway gets released.
    Value value = FromWire(reply.value);
    std::vector<Value> byRef;
    for (const wire::Value& w : reply.byRef) byRef.push_back(FromWire(w));
    if (error != kOk) return error;
    std::size_t next = 0;
    for (Value& arg : out) {
      if (!arg.byRef || next >= byRef.size()) continue;
      arg = std::move(byRef[next++]);
      arg.byRef = true;
    }
    result = std::move(value);
    return kOk;
  }

 public:
  HResult GetIdOfName(const std::string& name, DispId& id) override {
    wire::Request request;
    request.type = wire::RequestType::kLookUp;
    request.object = id_;
    request.text = name;
    wire::Reply reply;
    if (HResult hr = Send(request, reply); hr != kOk) return hr;
    if (reply.value.type != ValueType::kI4) return kTypeMismatch;
    id = reply.value.i4;
    return kOk;
  }

  HResult Query(const std::string& iid, HostRef& out) override {
    out.reset();
    wire::Request request;
    request.type = wire::RequestType::kQuery;
    request.object = id_;
    request.text = iid;
    wire::Reply reply;
    const HResult hr = Send(request, reply);
    Value value = FromWire(reply.value);
    if (hr != kOk) return hr;
    if (value.type != ValueType::kObject) return kNoInterface;
    out = std::move(value.object);
    return kOk;
  }

  HostSession* session() const override { return &connection_->session(); }

 private:
  // One request and its reply: the transport's error, else the host's. A busy host rejects a
  // call without executing it (RPC_E_CALL_REJECTED), so sending it again is safe; it is sent
  // again until the host takes it or the call's deadline has passed. A member's exception stands
  // for the number it raised, as under COM.
  HostError Send(const wire::Request& request, wire::Reply& reply) const {
    const HResult hr = connection_->session().retry().SendWhileRejected([&] {
      reply = wire::Reply{};
      if (HResult sent = connection_->Call(request, reply); sent != kOk) return sent;
      return reply.error;
    });
    return RaisedError(hr, reply.scode, 0, reply.description);
  }

  // Only references of this same connection can travel as arguments.
  bool ToWire(const Value& v, wire::Value& w) const {
    w = WithObjectKind<wire::ObjectId>(v);
    // A null object (Nothing) goes as such.
    if (v.type == ValueType::kObject && !v.object) {
      w.object = 0;
      return true;
    }
    if (v.type == ValueType::kObject) {
      const auto* remote = dynamic_cast<const RemoteObject*>(v.object.get());
      if (!remote || remote->connection_ != connection_) return false;
      w.object = remote->id_;
    }
    return true;
  }

  Value FromWire(const wire::Value& w) const {
    Value v = WithObjectKind<HostRef>(w);
    if (w.type == ValueType::kObject && w.object != 0) v.object = std::make_shared<RemoteObject>(connection_, w.object);
    return v;
  }

  std::shared_ptr<Connection> connection_;
  wire::ObjectId id_;
};

// A folder that anyone else could have put a socket into is not trusted.
bool FolderIsPrivate(const std::string& folder, HResult& refusal) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) {
    refusal = kUnavailable;  // nobody ever registered here
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    refusal = kAccessDenied;
    return false;
  }
  return true;
}

}  // namespace

HResult ConnectRunningObject(HostSession& session, const std::string& progId, const std::string& iid,
                             HostRef& out) {
  out.reset();
  if (progId.empty() || progId == "." || progId == ".." || progId.find('/') != std::string::npos) {
    return kUnavailable;
  }
  const std::string folder = RunningObjectsFolder();
  HResult refusal = kOk;
  if (!FolderIsPrivate(folder, refusal)) return refusal;

  const std::string path = folder + "/" + progId;
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return kUnavailable;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  const PosixDeadlines& deadlines = session.posixDeadlines();
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kUnavailable;
  // Owned from here on: the connection closes the socket on every way out.
  auto connection = std::make_shared<Connection>(session, fd);
  if (!ConnectWithin(fd, address, deadlines.connect)) return kUnavailable;

  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
    return kAccessDenied;
  }

  wire::Request request;
  request.type = wire::RequestType::kConnect;
  request.text = iid;
  wire::Reply reply;
  // A listener that never accepts, or a host that hangs, is no running host. A busy host may
  // reject the attachment's query like any call.
  bool lost = false;
  // What the last attempt brought is read from reply and lost below.
  session.retry().SendWhileRejected([&] {
    reply = wire::Reply{};
    if (connection->Call(request, reply, deadlines.firstReply) != kOk) {
      lost = true;
      return kUnavailable;
    }
    return reply.error;
  });
  if (lost) return kUnavailable;
  if (reply.value.type == ValueType::kObject) {
    HostRef application = std::make_shared<RemoteObject>(connection, reply.value.object);
    if (reply.error == kOk) out = std::move(application);
  }
  if (reply.error != kOk) return reply.error;
  return out ? kOk : kNoInterface;
}

struct TransportSession::State {};

TransportSession::TransportSession(HostSession&) {}
TransportSession::~TransportSession() = default;

}  // namespace quendal::host
