// The stand-in CAD application's objects, independent of how calls reach them. A transport
// (the Unix socket server, or a COM face) turns each incoming call into one of the methods below
// and sends the Reply back. Every reference handed out gets its own ObjectId and belongs to the
// client it was handed to; releasing it ends that reference, and a client's disconnect drops
// whatever it still held. Documents, call numbers and the status text are shared by all clients.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/error_numbers.h"
#include "host/wire.h"
#include "standin/model_export.h"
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

// The member number that the look-up of "CoordinateSystems" on a document yields on the POSIX face.
inline constexpr DispId kCoordinateSystemsMember = contract::kPosixCoordinateSystems;

struct Reply {
  // The number the call failed with. For a member that raised it (raised), a client receives
  // DISP_E_EXCEPTION with this number as EXCEPINFO's scode and description as its text; a
  // refusal of the dispatch or the transport reaches it as it is.
  HResult error = host::kOk;
  bool raised = false;
  std::string description;
  host::wire::Value value;
  // An {"exitAtCall": N} fault: the transport ends the process without replying.
  bool exitHost = false;
  // A DISP_E_TYPEMISMATCH of an argument that could not be converted to its parameter's type:
  // the argument's position in natural order, from 0 (COM counts it from the last argument).
  std::optional<std::uint32_t> badArgument;
  // The values of the arguments passed by reference after the call, one for each, in natural
  // order: what the member wrote into them, else what they held.
  std::vector<host::wire::Value> byRef;

  // The number the client's call returns.
  HResult Returned() const { return raised ? host::kException : error; }
};

class ObjectModel {
 public:
  // trace and diagnostics may be null. Diagnostics get one line for each call that fails for a
  // reason worth telling a person (a picture that cannot be written, ...). byNameBase is the
  // face's own base for the members reached by name (contract::kPosixByNameBase,
  // contract::kComByNameBase).
  ObjectModel(Scenario scenario, TraceWriter* trace, std::ostream* diagnostics = nullptr,
              DispId byNameBase = contract::kPosixByNameBase);

  // The running application object, asked for interface iid.
  Reply ConnectApplication(const std::string& iid);
  Reply Query(ObjectId object, const std::string& iid);
  // args in natural order, as they came (by reference or not); they are converted to the
  // parameters' declared types as VariantChangeType converts them, and traced as they came.
  // Served when flags include the kind the member is declared with, else refused with
  // kMemberNotFound. While the host is busy the call is rejected instead (see RejectWhileBusy).
  Reply Invoke(ObjectId object, DispId member, host::InvokeFlags flags,
               std::span<const host::wire::Value> args);
  // A {"busy": ...} fault: whether a dispatch call on object arriving now is rejected, as a busy
  // application's message filter rejects it, without being executed or numbered. A rejection is
  // traced; member is given where the transport knows it (a COM message filter does not).
  bool RejectWhileBusy(ObjectId object, std::optional<DispId> member);
  // The member number for a name (an i4 value), matched without regard to letter case.
  Reply LookUp(ObjectId object, const std::string& name);
  // The member of the object's kind that number names on this face; null for none (also for
  // "Occurrences" on a document that places nothing) and for an unknown reference.
  const contract::Member* MemberOf(ObjectId object, DispId member) const;
  // The same for a call with those flags: of a property both read and written, the member of the
  // kind asked for.
  const contract::Member* MemberOf(ObjectId object, DispId member, host::InvokeFlags flags) const;
  Reply Release(ObjectId object);
  // The kind of object a reference of the current client names, for a face that describes its
  // objects itself (the COM face's type information); nothing for an unknown or released id.
  std::optional<ObjectKind> KindOf(ObjectId object) const;
  // Which host object a reference of the current client names: references to the same object
  // (the same document reached twice, ...) have the same identity; a document closed and opened
  // again is another object. Nothing for an unknown id.
  using Identity = std::array<int, 6>;
  std::optional<Identity> IdentityOf(ObjectId object) const;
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
  // The documents collection: scenario indices of the open documents, in the collection's order.
  const std::vector<std::size_t>& OpenDocuments() const { return openOrder_; }
  std::optional<bool> CoordinateSystemsVisible(std::size_t document) const {
    return documents_.at(document).coordinateSystemsVisible;
  }
  const Camera& CameraOf(std::size_t document) const { return documents_.at(document).camera; }
  // Every document the host knows: the scenario's, then those opened from disk.
  std::size_t DocumentCount() const { return documents_.size(); }
  const DocumentSpec& DocumentAt(std::size_t document) const { return documents_.at(document).given; }

 private:
  struct Node {
    ObjectKind kind = ObjectKind::kApplication;
    int document = -1;
    int set = -1;
    int property = -1;
    int occurrence = -1;
    // Set when the reference is handed out: its client, and which opening of its document it
    // belongs to (see DocumentState::opening).
    ClientId owner = kFirstClient;
    int opening = 0;
  };
  struct DocumentState {
    DocumentSpec given;
    bool open = true;
    // How often it was opened again after a close. The references to a document and to what
    // belongs to it end with its close, as a real application's objects do: each opening is a
    // new object.
    int opening = 0;
    // The last value put, none before.
    std::optional<bool> coordinateSystemsVisible;
    Camera camera;
  };

  // Only members of the declared kind, with their arguments converted, reach these.
  Reply Dispatch(const Node& node, const contract::Member& member, std::span<const host::wire::Value> args);
  Reply Application(const contract::Member& member, std::span<const host::wire::Value> args);
  Reply Documents(const contract::Member& member, std::span<const host::wire::Value> args);
  Reply Document(const Node& node, const contract::Member& member, std::span<const host::wire::Value> args);
  // A collection's item: a number (converted) is an index from 1, a text the name of an item
  // (nameOf; null for a collection whose items have no names). The item's place from 0, or the
  // failure.
  std::optional<Reply> PickItem(const host::wire::Value& index, std::size_t count,
                                const std::function<std::string(std::size_t)>& nameOf, std::size_t& at) const;
  const contract::Member* MemberOf(const Node& node, DispId member) const;
  const contract::Member* MemberFor(const Node& node, DispId member, host::InvokeFlags flags) const;
  std::string OccurrenceName(const DocumentState& document, std::size_t occurrence) const;
  bool Busy(const Node& node, std::optional<DispId> member);
  // Writes the file name where its folder exists, through a temporary file beside it (see
  // WriteFileReplacing); member names the call in what a failure says ("view 37").
  using FileWriter = std::function<bool(const std::filesystem::path& temp, std::string& error)>;
  Reply WriteOut(const std::string& member, const std::string& name, const FileWriter& write);
  Reply SaveViewImage(const DocumentState& document, std::span<const host::wire::Value> args);
  Reply SaveAs(const DocumentState& document, std::span<const host::wire::Value> args);
  Reply SaveModelCopy(const DocumentState& document, const std::string& name, ModelFormat format);
  Reply SaveFlatDxf(const DocumentState& document, std::span<const host::wire::Value> args);
  Reply View(DocumentState& document, const contract::Member& member, std::span<const host::wire::Value> args);
  // The view commands 40229 (isometric) and 40270 (fit) on the active document's camera.
  void TurnActiveView(std::int32_t command);
  Reply OpenFromDisk(const std::string& name);

  Reply Route(const host::wire::Request& request);
  // The reference object of the current client, or null; Held also null for a reference that
  // ended with its document's close.
  const Node* Handed(ObjectId object) const;
  const Node* Held(ObjectId object) const;
  Reply QueryNode(const Node& node, const std::string& iid);
  const Fault* QueryFault(const Node& node) const;
  host::wire::Value NewReference(const Node& node);
  Reply Fail(HResult error, const std::string& why);
  const Fault* InjectedFault(const Node& node, DispId member, const contract::Member* entry,
                             MemberKind kind) const;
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
  bool itemNamesAnyCase_;
  bool itemByName_;
  DispId byNameBase_;
  std::vector<std::size_t> openOrder_;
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
