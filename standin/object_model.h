// The stand-in CAD application's objects, independent of how calls reach them. A transport
// (the Unix socket server, or a COM face) turns each incoming call into one of the methods below
// and sends the Reply back. Every reference handed out gets its own ObjectId and belongs to the
// client it was handed to; releasing it ends that reference, and a client's disconnect drops
// whatever it still held. Documents, call numbers and the status text are shared by all clients.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/error_numbers.h"
#include "host/wire.h"
#include "standin/scenario.h"
#include "standin/trace.h"

namespace quendal::standin {

using host::wire::ObjectId;

// Names one client of the host. Calls made through the methods without a client (the COM face,
// where the runtime keeps clients apart) belong to kFirstClient.
using ClientId = std::uint32_t;
inline constexpr ClientId kFirstClient = 0;

// The error numbers the host answers with are the program's own, so that both ends agree.
using host::kBadParamCount;
using host::kCallRejected;
using host::kMemberNotFound;

// The member number that the look-up of "CoordinateSystems" on a document yields.
inline constexpr DispId kCoordinateSystemsMember = contract::member::kCoordinateSystems;

struct Reply {
  HResult error = host::kOk;
  host::wire::Value value;
  // An {"exitAtCall": N} fault: the transport ends the process without replying.
  bool exitHost = false;
};

class ObjectModel {
 public:
  // trace and diagnostics may be null. Diagnostics get one line for each call that fails for a
  // reason worth telling a person (a picture that cannot be written, ...).
  ObjectModel(Scenario scenario, TraceWriter* trace, std::ostream* diagnostics = nullptr);

  // The running application object, asked for interface iid.
  Reply ConnectApplication(const std::string& iid);
  Reply Query(ObjectId object, const std::string& iid);
  // args in natural order. Served when flags include the kind the member is declared with, else
  // refused with kMemberNotFound. While the host is busy the call is rejected instead (see
  // RejectWhileBusy).
  Reply Invoke(ObjectId object, DispId member, host::InvokeFlags flags, std::span<const host::wire::Value> args);
  // A {"busy": ...} fault: whether a dispatch call on object arriving now is rejected, as a busy
  // application's message filter rejects it, without being executed or numbered. A rejection is
  // traced; member is given where the transport knows it (a COM message filter does not).
  bool RejectWhileBusy(ObjectId object, std::optional<DispId> member);
  // The member number for a name (an i4 value).
  Reply LookUp(ObjectId object, const std::string& name);
  Reply Release(ObjectId object);
  // The client went away: whatever it still holds is dropped.
  void Disconnect(ClientId client = kFirstClient);

  // One decoded request of client, routed to the method above. A client reaches only the
  // references handed to it; another's ids are unknown to it.
  Reply Handle(const host::wire::Request& request, ClientId client = kFirstClient);

  // The time stamp written into STEP files; the current time unless set (for tests).
  void SetStepTimeStamp(std::string stamp) { stepTimeStamp_ = std::move(stamp); }

  // What the host has seen, for tests and diagnostics.
  std::int64_t CallCount() const { return calls_; }
  std::size_t HeldReferences() const { return handles_.size(); }
  const std::optional<std::string>& StatusText() const { return statusText_; }
  const std::vector<std::int32_t>& Commands() const { return commands_; }
  bool IsOpen(std::size_t document) const { return documents_.at(document).open; }
  std::optional<bool> CoordinateSystemsVisible(std::size_t document) const {
    return documents_.at(document).coordinateSystemsVisible;
  }

 private:
  struct Node {
    ObjectKind kind = ObjectKind::kApplication;
    int document = -1;
    int set = -1;
    int property = -1;
    ClientId owner = kFirstClient;  // set when the reference is handed out
  };
  struct DocumentState {
    DocumentSpec given;
    bool open = true;
    std::optional<bool> coordinateSystemsVisible;
  };

  Reply Dispatch(const Node& node, DispId member, MemberKind kind, std::span<const host::wire::Value> args);
  Reply Application(DispId member, MemberKind kind, std::span<const host::wire::Value> args);
  Reply Documents(DispId member, MemberKind kind, std::span<const host::wire::Value> args);
  Reply Document(const Node& node, DispId member, MemberKind kind, std::span<const host::wire::Value> args);
  bool Busy(const Node& node, std::optional<DispId> member);
  Reply SaveViewImage(const DocumentState& document, std::span<const host::wire::Value> args);
  Reply SaveAs(const DocumentState& document, std::span<const host::wire::Value> args);

  Reply Route(const host::wire::Request& request);
  // The reference object of the current client, or null.
  const Node* Held(ObjectId object) const;
  Reply QueryNode(const Node& node, const std::string& iid);
  const Fault* QueryFault(const Node& node) const;
  host::wire::Value NewReference(const Node& node);
  Reply Fail(HResult error, const std::string& why);
  const Fault* InjectedFault(const Node& node, DispId member, MemberKind kind) const;
  // A count or a document type, in the scenario's integer type.
  host::wire::Value Integer(std::int32_t n) const;
  bool FaultApplies(const Fault& fault, const Node& node) const;
  TraceEvent EventFor(const Node& node) const;
  void Trace(const TraceEvent& event);

  std::vector<DocumentState> documents_;
  std::optional<std::size_t> active_;
  std::vector<Fault> faults_;
  host::ValueType integerType_;
  std::vector<std::int64_t> rejected_;  // per fault: the calls a busy fault has rejected so far
  MemberKind itemKind_;
  TraceWriter* trace_;
  std::ostream* diagnostics_;

  std::map<ObjectId, Node> handles_;
  ObjectId nextId_ = 1;
  ClientId client_ = kFirstClient;  // whose call is being served
  std::int64_t calls_ = 0;
  bool flag_ = false;
  std::optional<std::string> statusText_;
  std::vector<std::int32_t> commands_;
  std::string stepTimeStamp_;
};

}  // namespace quendal::standin
