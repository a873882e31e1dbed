#include "standin/object_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <utility>

#include "standin/paths.h"
#include "standin/picture_writer.h"
#include "standin/step_writer.h"

namespace quendal::standin {
namespace {

using host::ValueType;
using host::wire::Value;
using Args = std::span<const Value>;

using contract::InterfaceOf;
using contract::kIDispatch;
using contract::kIUnknown;
namespace number = contract::member;

constexpr std::uint8_t FlagOf(MemberKind kind) {
  switch (kind) {
    case MemberKind::kCall:
      return host::InvokeFlags::kMethod;
    case MemberKind::kGet:
      return host::InvokeFlags::kGet;
    case MemberKind::kPut:
      return host::InvokeFlags::kPut;
  }
  return 0;
}

// The kind a refused call is traced and matched with: the first asked for of call, get, put.
MemberKind FirstAsked(host::InvokeFlags flags) {
  if (flags.Has(host::InvokeFlags::kMethod)) return MemberKind::kCall;
  if (flags.Has(host::InvokeFlags::kGet)) return MemberKind::kGet;
  return MemberKind::kPut;
}

TraceEvent FlagsEvent(host::InvokeFlags flags) {
  TraceEvent list = TraceEvent::array();
  for (MemberKind k : {MemberKind::kCall, MemberKind::kGet, MemberKind::kPut}) {
    if (flags.Has(FlagOf(k))) list.push_back(MemberKindName(k));
  }
  return list;
}

// Interface ids and member names compare without regard to ASCII letter case, as COM does.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Members reached by look-up; only the document has one.
struct NamedMember {
  ObjectKind kind;
  const char* name;
  DispId id;
};
constexpr NamedMember kNamedMembers[] = {
    {ObjectKind::kDocument, number::kCoordinateSystemsName, number::kCoordinateSystems},
};

const NamedMember* NamedMemberById(ObjectKind kind, DispId id) {
  for (const NamedMember& m : kNamedMembers) {
    if (m.kind == kind && m.id == id) return &m;
  }
  return nullptr;
}

const NamedMember* NamedMemberByName(ObjectKind kind, std::string_view name) {
  for (const NamedMember& m : kNamedMembers) {
    if (m.kind == kind && SameIgnoringCase(m.name, name)) return &m;
  }
  return nullptr;
}

TraceEvent ValueEvent(const Value& v) {
  TraceEvent e;
  e["type"] = host::wire::ValueTypeName(v.type);
  switch (v.type) {
    case ValueType::kBool:
      e["value"] = v.boolean;
      break;
    case ValueType::kI2:
      e["value"] = v.i2;
      break;
    case ValueType::kI4:
      e["value"] = v.i4;
      break;
    case ValueType::kR8:
      e["value"] = v.r8;
      break;
    case ValueType::kBstr:
      e["value"] = v.text;
      break;
    case ValueType::kObject:
      e["value"] = v.object;
      break;
    case ValueType::kEmpty:
    case ValueType::kNull:
    case ValueType::kMissing:
      break;
  }
  if (v.byRef) e["byref"] = true;
  return e;
}

// Argument checks in the manner of a real host's type coercion: text must be text, a flag must be
// a boolean, numbers may come in any of the numeric types. By-reference arguments are accepted.
bool IsText(const Value& v) { return v.type == ValueType::kBstr; }
bool IsBool(const Value& v) { return v.type == ValueType::kBool; }
bool IsInteger(const Value& v, std::int32_t& n) {
  if (v.type == ValueType::kI2) {
    n = v.i2;
    return true;
  }
  if (v.type == ValueType::kI4) {
    n = v.i4;
    return true;
  }
  return false;
}
bool IsNumber(const Value& v, double& d) {
  std::int32_t n;
  if (IsInteger(v, n)) {
    d = n;
    return true;
  }
  if (v.type == ValueType::kR8) {
    d = v.r8;
    return true;
  }
  return false;
}

Reply Ok(Value v = Value::Empty()) { return {host::kOk, std::move(v), false}; }
Reply Error(HResult e) { return {e, Value::Empty(), false}; }

// A get with no arguments, a put with exactly one, a call with count: anything else is a
// mismatch of the member's form.
std::optional<HResult> CheckCount(Args args, std::size_t count) {
  if (args.size() != count) return kBadParamCount;
  return std::nullopt;
}

}  // namespace

ObjectModel::ObjectModel(Scenario scenario, TraceWriter* trace, std::ostream* diagnostics)
    : active_(scenario.active),
      faults_(std::move(scenario.faults)),
      integerType_(scenario.integerType),
      rejected_(faults_.size(), 0),
      itemKind_(scenario.itemKind),
      trace_(trace),
      diagnostics_(diagnostics) {
  for (DocumentSpec& given : scenario.documents) {
    DocumentState state;
    state.open = given.open;
    state.given = std::move(given);
    documents_.push_back(std::move(state));
  }
}

Value ObjectModel::NewReference(const Node& node) {
  const ObjectId id = nextId_++;
  Node held = node;
  held.owner = client_;
  handles_[id] = held;
  return Value::Object(id);
}

const ObjectModel::Node* ObjectModel::Held(ObjectId object) const {
  const auto it = handles_.find(object);
  if (it == handles_.end() || it->second.owner != client_) return nullptr;
  return &it->second;
}

Reply ObjectModel::Fail(HResult error, const std::string& why) {
  if (diagnostics_) *diagnostics_ << "cad-standin: " << why << '\n' << std::flush;
  return Error(error);
}

void ObjectModel::Trace(const TraceEvent& event) {
  if (trace_) trace_->Write(event);
}

TraceEvent ObjectModel::EventFor(const Node& node) const {
  TraceEvent e;
  e["object"] = KindName(node.kind);
  if (node.document >= 0) e["document"] = documents_[node.document].given.fullName;
  return e;
}

bool ObjectModel::FaultApplies(const Fault& fault, const Node& node) const {
  if (fault.object != node.kind) return false;
  if (fault.document) {
    if (node.document < 0 || documents_[node.document].given.fullName != *fault.document) return false;
  }
  return true;
}

const Fault* ObjectModel::InjectedFault(const Node& node, DispId member, MemberKind kind) const {
  for (const Fault& f : faults_) {
    if (f.type == Fault::Type::kCall && f.call == calls_) return &f;
  }
  for (const Fault& f : faults_) {
    if (f.type != Fault::Type::kMember || !FaultApplies(f, node)) continue;
    if (f.kind && *f.kind != kind) continue;
    if (f.memberNumber) {
      if (*f.memberNumber != member) continue;
    } else {
      const NamedMember* named = NamedMemberById(node.kind, member);
      if (!named || !SameIgnoringCase(named->name, f.memberName)) continue;
    }
    return &f;
  }
  return nullptr;
}

Value ObjectModel::Integer(std::int32_t n) const {
  // The scenario keeps every such number within 16 bits when it asks for i2.
  return integerType_ == ValueType::kI2 ? Value::I2(static_cast<std::int16_t>(n)) : Value::I4(n);
}

Reply ObjectModel::ConnectApplication(const std::string& iid) {
  return QueryNode(Node{ObjectKind::kApplication}, iid);
}

Reply ObjectModel::Query(ObjectId object, const std::string& iid) {
  const Node* held = Held(object);
  if (!held) return Error(host::kDisconnected);
  return QueryNode(*held, iid);
}

// The object's own interface, IDispatch and IUnknown are answered with a new reference.
Reply ObjectModel::QueryNode(const Node& node, const std::string& iid) {
  TraceEvent e = EventFor(node);
  e["qi"] = iid;
  Reply r;
  if (const Fault* f = QueryFault(node)) {
    r = Error(f->error);
  } else if (SameIgnoringCase(iid, InterfaceOf(node.kind)) || SameIgnoringCase(iid, kIDispatch) ||
             SameIgnoringCase(iid, kIUnknown)) {
    r = Ok(NewReference(node));
  } else {
    r = Error(host::kNoInterface);
  }
  e["error"] = r.error;
  Trace(e);
  return r;
}

const Fault* ObjectModel::QueryFault(const Node& node) const {
  for (const Fault& f : faults_) {
    if (f.type == Fault::Type::kQuery && FaultApplies(f, node)) return &f;
  }
  return nullptr;
}

Reply ObjectModel::LookUp(ObjectId object, const std::string& name) {
  const Node* held = Held(object);
  if (!held) return Error(host::kDisconnected);
  const Node node = *held;
  TraceEvent e = EventFor(node);
  e["lookup"] = name;
  const NamedMember* m = NamedMemberByName(node.kind, name);
  const Reply r = m ? Ok(Value::I4(m->id)) : Error(host::kUnknownName);
  e["error"] = r.error;
  Trace(e);
  return r;
}

std::optional<ObjectKind> ObjectModel::KindOf(ObjectId object) const {
  const Node* held = Held(object);
  if (!held) return std::nullopt;
  return held->kind;
}

Reply ObjectModel::Release(ObjectId object) {
  const Node* held = Held(object);
  if (!held) return Error(host::kDisconnected);
  TraceEvent e = EventFor(*held);
  e["release"] = true;
  handles_.erase(object);
  Trace(e);
  return Ok();
}

void ObjectModel::Disconnect(ClientId client) {
  std::size_t unreleased = 0;
  for (auto it = handles_.begin(); it != handles_.end();) {
    if (it->second.owner == client) {
      it = handles_.erase(it);
      ++unreleased;
    } else {
      ++it;
    }
  }
  TraceEvent e;
  e["event"] = "disconnect";
  e["unreleased"] = unreleased;
  Trace(e);
}

bool ObjectModel::RejectWhileBusy(ObjectId object, std::optional<DispId> member) {
  const Node* held = Held(object);
  if (!held) return false;
  return Busy(*held, member);
}

bool ObjectModel::Busy(const Node& node, std::optional<DispId> member) {
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    if (f.type != Fault::Type::kBusy || calls_ + 1 < f.call) continue;
    if (f.rejections != 0 && rejected_[i] >= f.rejections) continue;
    ++rejected_[i];
    TraceEvent e = EventFor(node);
    if (member) {
      if (const NamedMember* named = NamedMemberById(node.kind, *member)) {
        e["member"] = named->name;
      } else {
        e["member"] = *member;
      }
    }
    e["rejected"] = true;
    Trace(e);
    return true;
  }
  return false;
}

Reply ObjectModel::Invoke(ObjectId object, DispId member, host::InvokeFlags flags, Args args) {
  const Node* held = Held(object);
  if (!held) return Error(host::kDisconnected);
  const Node node = *held;
  if (Busy(node, member)) return Error(kCallRejected);
  ++calls_;
  for (const Fault& f : faults_) {
    if (f.type == Fault::Type::kExitAtCall && f.call == calls_) {
      Reply r;
      r.exitHost = true;
      return r;
    }
  }

  // Served as the declared kind when the flags include it, as the standard dispatch of a type
  // library does; a read sent as get alone thus fails on a member declared as a method.
  const std::optional<MemberKind> declared = contract::DeclaredKind(node.kind, member, itemKind_);
  const bool served = declared && flags.Has(FlagOf(*declared));
  const MemberKind kind = served ? *declared : FirstAsked(flags);

  TraceEvent e;
  e["n"] = calls_;
  e["object"] = KindName(node.kind);
  if (node.document >= 0) e["document"] = documents_[node.document].given.fullName;
  if (const NamedMember* named = NamedMemberById(node.kind, member)) {
    e["member"] = named->name;
  } else {
    e["member"] = member;
  }
  e["kind"] = MemberKindName(kind);
  e["flags"] = FlagsEvent(flags);
  e["args"] = TraceEvent::array();
  for (const Value& a : args) e["args"].push_back(ValueEvent(a));

  Reply r;
  if (const Fault* injected = InjectedFault(node, member, kind)) {
    r = Error(injected->error);
    if (injected->withObject) r.value = NewReference(node);
  } else if (!served) {
    r = Error(kMemberNotFound);
  } else {
    r = Dispatch(node, member, kind, args);
  }
  e["error"] = r.error;
  Trace(e);
  return r;
}

Reply ObjectModel::Handle(const host::wire::Request& request, ClientId client) {
  const ClientId previous = std::exchange(client_, client);
  Reply r = Route(request);
  client_ = previous;
  return r;
}

Reply ObjectModel::Route(const host::wire::Request& request) {
  using host::wire::RequestType;
  switch (request.type) {
    case RequestType::kConnect:
      return ConnectApplication(request.text);
    case RequestType::kQuery:
      return Query(request.object, request.text);
    case RequestType::kInvoke:
      return Invoke(request.object, request.member, request.flags, request.args);
    case RequestType::kLookUp:
      return LookUp(request.object, request.text);
    case RequestType::kRelease:
      return Release(request.object);
  }
  return Error(host::kFail);
}

// Only members of the declared kind reach here (see Invoke).
Reply ObjectModel::Dispatch(const Node& node, DispId member, MemberKind kind, Args args) {
  using K = MemberKind;
  auto is = [&](DispId m, K k) { return member == m && kind == k; };
  auto index = [&](std::size_t count, std::int32_t& i) -> std::optional<HResult> {
    if (auto bad = CheckCount(args, 1)) return bad;
    if (!IsInteger(args[0], i)) return host::kTypeMismatch;
    if (i < 1 || static_cast<std::size_t>(i) > count) return host::kBadIndex;
    return std::nullopt;
  };

  switch (node.kind) {
    case ObjectKind::kApplication:
      return Application(member, kind, args);
    case ObjectKind::kDocuments:
      return Documents(member, kind, args);
    case ObjectKind::kDocument:
      return Document(node, member, kind, args);

    case ObjectKind::kPropertySets: {
      const DocumentState& d = documents_[node.document];
      if (is(number::kCount, K::kGet)) {
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(Integer(d.given.count.value_or(static_cast<std::int32_t>(d.given.propertySets.size()))));
      }
      if (member == number::kItem) {
        std::int32_t i;
        if (auto bad = index(d.given.propertySets.size(), i)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kPropertySet, node.document, i - 1}));
      }
      break;
    }
    case ObjectKind::kPropertySet: {
      const PropertySetSpec& s = documents_[node.document].given.propertySets[node.set];
      if (is(number::kCount, K::kGet)) {
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(Integer(s.count.value_or(static_cast<std::int32_t>(s.properties.size()))));
      }
      if (member == number::kItem) {
        std::int32_t i;
        if (auto bad = index(s.properties.size(), i)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kProperty, node.document, node.set, i - 1}));
      }
      break;
    }
    case ObjectKind::kProperty: {
      const PropertySpec& p =
          documents_[node.document].given.propertySets[node.set].properties[node.property];
      if (is(number::kName, K::kGet) || is(number::kValue, K::kGet)) {
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(member == number::kName ? Value::Text(p.name) : p.value);
      }
      break;
    }
    case ObjectKind::kWindows:
      if (member == number::kItem) {
        std::int32_t i;
        if (auto bad = index(1, i)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kWindow, node.document}));
      }
      break;
    case ObjectKind::kWindow:
      if (is(number::kView, K::kGet)) {
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kView, node.document}));
      }
      break;
    case ObjectKind::kView:
      if (is(number::kSaveImage, K::kCall)) return SaveViewImage(documents_[node.document], args);
      break;
    case ObjectKind::kCoordinateSystems:
      if (is(number::kVisible, K::kPut)) {
        if (auto bad = CheckCount(args, 1)) return Error(*bad);
        if (!IsBool(args[0])) return Error(host::kTypeMismatch);
        documents_[node.document].coordinateSystemsVisible = args[0].boolean;
        return Ok();
      }
      break;
  }
  return Error(kMemberNotFound);
}

Reply ObjectModel::Application(DispId member, MemberKind kind, Args args) {
  using K = MemberKind;
  if (member == number::kProbe && kind == K::kGet) {
    if (auto bad = CheckCount(args, 0)) return Error(*bad);
    return Ok(Value::Bool(true));
  }
  if (member == number::kFlag && kind == K::kPut) {
    if (auto bad = CheckCount(args, 1)) return Error(*bad);
    if (!IsBool(args[0])) return Error(host::kTypeMismatch);
    flag_ = args[0].boolean;
    return Ok();
  }
  if (member == number::kActiveDocument && kind == K::kGet) {
    if (auto bad = CheckCount(args, 0)) return Error(*bad);
    if (!active_) return Fail(host::kException, "application 2: no document is active");
    return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(*active_)}));
  }
  if (member == number::kDocuments && kind == K::kGet) {
    if (auto bad = CheckCount(args, 0)) return Error(*bad);
    return Ok(NewReference({ObjectKind::kDocuments}));
  }
  if (member == number::kCommand && kind == K::kCall) {
    if (auto bad = CheckCount(args, 1)) return Error(*bad);
    std::int32_t command;
    if (!IsInteger(args[0], command)) return Error(host::kTypeMismatch);
    commands_.push_back(command);
    return Ok();
  }
  if (member == number::kStatusText && kind == K::kPut) {
    if (auto bad = CheckCount(args, 1)) return Error(*bad);
    if (!IsText(args[0])) return Error(host::kTypeMismatch);
    statusText_ = args[0].text;
    return Ok();
  }
  return Error(kMemberNotFound);
}

Reply ObjectModel::Documents(DispId member, MemberKind kind, Args args) {
  if (member != number::kOpen || kind != MemberKind::kCall) return Error(kMemberNotFound);
  if (auto bad = CheckCount(args, 1)) return Error(*bad);
  if (!IsText(args[0])) return Error(host::kTypeMismatch);
  const std::string& name = args[0].text;
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kException, "documents 6: the file name holds a NUL character");
  }
  auto answersTo = [&](const DocumentSpec& given) {
    return given.fullName == name ||
           std::find(given.aliases.begin(), given.aliases.end(), name) != given.aliases.end();
  };
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    if (documents_[i].open && answersTo(documents_[i].given)) {
      return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(i)}));
    }
  }
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    if (!documents_[i].open && answersTo(documents_[i].given) && IsRegularFile(name)) {
      documents_[i].open = true;
      return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(i)}));
    }
  }
  return Fail(host::kException, "documents 6: no document can be opened as \"" + name + "\"");
}

Reply ObjectModel::Document(const Node& node, DispId member, MemberKind kind, Args args) {
  using K = MemberKind;
  DocumentState& d = documents_[node.document];
  auto text = [&](std::string value) {
    if (auto bad = CheckCount(args, 0)) return Error(*bad);
    return Ok(Value::Text(std::move(value)));
  };
  if (kind == K::kGet) {
    switch (member) {
      case number::kFullName:
        return text(d.given.fullName);
      case number::kFolder:
        return text(d.given.saved ? FolderPart(d.given.fullName) : std::string());
      case number::kFileName:
        return text(LastComponent(d.given.fullName));
      case number::kType:
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(Integer(d.given.type));
      case number::kPropertySets:
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kPropertySets, node.document}));
      case number::kWindows:
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kWindows, node.document}));
      case number::kCoordinateSystems:
        if (auto bad = CheckCount(args, 0)) return Error(*bad);
        return Ok(NewReference({ObjectKind::kCoordinateSystems, node.document}));
    }
  }
  if (kind == K::kCall && member == number::kSaveAs) return SaveAs(d, args);
  if (kind == K::kCall && member == number::kClose) {
    if (auto bad = CheckCount(args, 1)) return Error(*bad);
    if (!IsBool(args[0])) return Error(host::kTypeMismatch);
    if (!d.open) return Fail(host::kException, "document 6: " + d.given.fullName + " is not open");
    d.open = false;
    if (active_ && *active_ == static_cast<std::size_t>(node.document)) active_.reset();
    return Ok();
  }
  return Error(kMemberNotFound);
}

Reply ObjectModel::SaveViewImage(const DocumentState& document, Args args) {
  if (auto bad = CheckCount(args, 5)) return Error(*bad);
  double width, height, resolution;
  if (!IsText(args[0]) || !IsNumber(args[1], width) || !IsNumber(args[2], height) ||
      args[3].type != ValueType::kMissing || !IsNumber(args[4], resolution)) {
    return Error(host::kTypeMismatch);
  }
  const std::string& name = args[0].text;
  // Only the part before a NUL would reach the file system, and name another file.
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kException, "view 37: the file name holds a NUL character");
  }
  const std::optional<PictureFormat> format = PictureFormatOf(name);
  if (!format) return Fail(host::kException, "view 37: no picture format for \"" + name + "\"");
  const double w = std::round(width * resolution), h = std::round(height * resolution);
  // Written so that NaN fails too.
  if (!(w >= 1 && w <= kMaxPictureSide && h >= 1 && h <= kMaxPictureSide)) {
    return Fail(host::kException, "view 37: picture size out of range for \"" + name + "\"");
  }
  if (!ParentFolderExists(name)) {
    return Fail(host::kException, "view 37: the folder of \"" + name + "\" does not exist");
  }
  std::string why;
  const bool written = WriteFileReplacing(
      name,
      [&](const std::filesystem::path& temp, std::string& error) {
        return WriteDocumentPicture(temp, *format, static_cast<int>(w), static_cast<int>(h), document.given,
                                    error);
      },
      why);
  if (!written) return Fail(host::kException, "view 37: \"" + name + "\": " + why);
  return Ok();
}

Reply ObjectModel::SaveAs(const DocumentState& document, Args args) {
  if (auto bad = CheckCount(args, 1)) return Error(*bad);
  if (!IsText(args[0])) return Error(host::kTypeMismatch);
  const std::string& name = args[0].text;
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kException, "document 35: the file name holds a NUL character");
  }
  const std::string ext = LowerExtension(name);
  if (ext != ".stp" && ext != ".step") {
    return Fail(host::kException, "document 35: no export format for \"" + name + "\"");
  }
  if (!ParentFolderExists(name)) {
    return Fail(host::kException, "document 35: the folder of \"" + name + "\" does not exist");
  }
  // The model library may throw; to the client that is a refused request, not a dead host.
  std::string content;
  try {
    content = StepFileText(LastComponent(document.given.fullName),
                           stepTimeStamp_.empty() ? StepTimeStampNow() : stepTimeStamp_,
                           document.given.shape.get());
  } catch (const std::exception& e) {
    return Fail(host::kException, std::string("document 35: the model could not be written: ") + e.what());
  } catch (...) {
    return Fail(host::kException, "document 35: the model could not be written");
  }
  std::string why;
  const bool written = WriteFileReplacing(
      name,
      [&](const std::filesystem::path& temp, std::string& error) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
          error = "write failed";
          return false;
        }
        return true;
      },
      why);
  if (!written) return Fail(host::kException, "document 35: \"" + name + "\": " + why);
  return Ok();
}

}  // namespace quendal::standin
