/*
 * Answers the calls of clients on a simulated CAD application: it resolves an object id and a
 * member number, converts the arguments, reads or changes document state kept in memory, and
 * writes files for the save members. Handle sets the current client and Route picks the request;
 * Invoke checks the reference, applies the scenario's faults, converts the arguments and passes on
 * to Dispatch, which branches by object kind. Objects handed out are Nodes in handles_, records of
 * positions in documents_. The steps share client_, calls_ and rejected_, so their order matters.
 */
#include "standin/object_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

#include "standin/drawing_sheet.h"
#include "standin/dxf_writer.h"
#include "standin/model_export.h"
#include "standin/paths.h"
#include "standin/picture_writer.h"
#include "standin/shape.h"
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

// Maps a member kind to the invoke flag that asks for it. A value outside the enumeration gives 0,
// which has no flag set.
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
  // The tests run in order of precedence, so flags with both method and get count as a call. kPut
  // is also the answer when none of the three flags is set.
  if (flags.Has(host::InvokeFlags::kMethod)) return MemberKind::kCall;
  if (flags.Has(host::InvokeFlags::kGet)) return MemberKind::kGet;
  return MemberKind::kPut;
}

// Lists each of the three kinds whose flag is set, so a call sent with method and get together is
// traced with both names, whichever kind it is served as.
TraceEvent FlagsEvent(host::InvokeFlags flags) {
  TraceEvent list = TraceEvent::array();
  for (MemberKind k : {MemberKind::kCall, MemberKind::kGet, MemberKind::kPut}) {
    if (flags.Has(FlagOf(k))) list.push_back(MemberKindName(k));
  }
  return list;
}

using contract::SameIgnoringCase;

// Gives a value its trace form. Empty, null and missing get no "value" key, so the type name alone
// tells them apart, and "byref" appears only when it is set.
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

// A number written as text, in the invariant form: spaces around it, a sign, digits with a '.'
// fraction, an exponent. The stand-in knows no user locale, so no other separator is taken.
bool NumberFromText(std::string_view text, double& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The sign is taken off by hand because from_chars accepts a leading minus but no plus. The test
  // after it wants a digit or a point next, which refuses a second sign, as in "+-5", and the
  // words from_chars would read as infinity or NaN.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return false;
  double d = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
  // The whole text has to be used up: "12,5" stops at the comma and "3 mm" at the space, and both
  // are refused. A number too large for a double comes back with an error code. out is written
  // only on success.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return false;
  out = negative ? -d : d;
  return true;
}

// A double to a 32-bit number: to the nearest, halves to the even one, as the automation
// conversions round; out of range fails.
bool I4FromDouble(double d, std::int32_t& out) {
  if (!std::isfinite(d)) return false;
  // nearbyint follows the current rounding mode, which by default takes halves to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(d);
  // The range is tested after rounding, so 2147483647.4 still fits while 2147483647.5 rounds up
  // and fails. The test has to come before the cast, as converting a double outside the integer's
  // range is undefined.
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<std::int32_t>(r);
  return true;
}

// Fifteen significant digits hide the noise of binary fractions, so 0.1 + 0.2 gives 0.3. The
// exponent letter is made a capital: 1e20 comes out as 1E+20.
std::string TextFromDouble(double d) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

// An argument converted to a parameter's declared type as VariantChangeType converts it: numbers
// among themselves, a text holding a number to a number, a boolean to -1 or 0, empty to zero,
// nothing or the empty text. A null, an omitted argument and an object convert to nothing (the
// host's objects have no value member to be read as one).
bool ChangeType(Value in, contract::ParamType type, Value& out) {
  // in is a copy, so clearing the mark leaves the caller's argument by reference while the result
  // is a plain value.
  in.byRef = false;
  using P = contract::ParamType;
  // An out-parameter's variable comes in with whatever it held, converted like a value.
  if (type == P::kR8Ref) type = P::kR8;
  if (type == P::kBoolRef) type = P::kBool;
  // A variant parameter takes the value as it is, so null, missing and objects pass here although
  // the switch below refuses them for the other types.
  if (type == P::kVariant) {
    out = std::move(in);
    return true;
  }
  // d carries the numeric reading of the source. Text is left out here and parsed only by the
  // targets that want a number, so text to text never has to look like one.
  double d = 0;
  switch (in.type) {
    case ValueType::kI2:
      d = in.i2;
      break;
    case ValueType::kI4:
      d = in.i4;
      break;
    case ValueType::kR8:
      d = in.r8;
      break;
    case ValueType::kBool:
      d = in.boolean ? -1 : 0;
      break;
    case ValueType::kEmpty:
      d = 0;
      break;
    case ValueType::kBstr:
      break;
    case ValueType::kNull:
    case ValueType::kMissing:
    case ValueType::kObject:
      return false;
  }
  switch (type) {
    case P::kBstr:
      if (in.type == ValueType::kBstr) {
        out = std::move(in);
      } else if (in.type == ValueType::kEmpty) {
        out = Value::Text("");
      } else if (in.type == ValueType::kR8) {
        out = Value::Text(TextFromDouble(in.r8));
      } else {
        // I2, I4 and boolean arrive here, and d holds each of them exactly, so the cast loses
        // nothing. True gives the text "-1".
        out = Value::Text(std::to_string(static_cast<std::int32_t>(d)));
      }
      return true;
    case P::kBool:
      if (in.type == ValueType::kBstr) {
        // The words are tried before the number reading. "True" gives true, "0" gives false and
        // "0.5" gives true, since the result is a test for not being zero.
        if (SameIgnoringCase(in.text, "true")) {
          d = 1;
        } else if (SameIgnoringCase(in.text, "false")) {
          d = 0;
        } else if (!NumberFromText(in.text, d)) {
          return false;
        }
      }
      out = Value::Bool(d != 0);
      return true;
    case P::kR8:
      if (in.type == ValueType::kBstr && !NumberFromText(in.text, d)) return false;
      out = Value::R8(d);
      return true;
    case P::kI4: {
      if (in.type == ValueType::kBstr && !NumberFromText(in.text, d)) return false;
      std::int32_t n;
      // Text goes through the same rounding as a double: "2.5" becomes 2, and "3000000000" is
      // refused as out of range.
      if (!I4FromDouble(d, n)) return false;
      out = Value::I4(n);
      return true;
    }
    case P::kVariant:
    case P::kR8Ref:
    case P::kBoolRef:
      break;
  }
  return false;
}

// The two types whose argument has to be the caller's own variable; ChangeType still converts what
// the variable held before.
bool IsOutParameter(contract::ParamType type) {
  return type == contract::ParamType::kR8Ref || type == contract::ParamType::kBoolRef;
}

Reply Ok(Value v = Value::Empty()) {
  Reply r;
  r.value = std::move(v);
  return r;
}
Reply Error(HResult e) {
  Reply r;
  r.error = e;
  return r;
}

// A member that fails raises its number with a text saying what failed; the face delivers it as
// an exception (DISP_E_EXCEPTION). An exception or no number at all raises E_FAIL.
Reply Raise(HResult e, std::string description) {
  // kException names only the wrapping and kOk would make a failure read as success, so neither
  // can serve as the member's own number.
  Reply r = Error(e == host::kException || e == host::kOk ? host::kFail : e);
  r.raised = true;
  r.description = std::move(description);
  return r;
}

// position counts from 0 in the order of the parameters: ConvertArguments passes its loop index,
// PickItem passes 0 for its one argument.
Reply Mismatch(std::uint32_t position) {
  Reply r = Error(host::kTypeMismatch);
  r.badArgument = position;
  return r;
}

// The arguments as the member's parameters take them: each converted to its declared type, by
// value; an optional parameter left off at the end, omitted (missing) or passed as empty comes as
// missing. Too many arguments, or too few for the parameters that are not optional, is a wrong
// count, found before any conversion.
std::optional<Reply> ConvertArguments(std::span<const contract::Parameter> parameters, Args args,
                                      std::vector<Value>& out) {
  if (args.size() > parameters.size()) return Error(kBadParamCount);
  // After this loop each parameter beyond the given arguments is known to be optional. The
  // conversion loop relies on that: such a parameter counts as omitted and is left before args[i]
  // would be read past the end. With three parameters, the last optional, two arguments pass and
  // one is refused.
  for (std::size_t i = args.size(); i < parameters.size(); ++i) {
    if (!parameters[i].optional) return Error(kBadParamCount);
  }
  out.clear();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const bool omitted =
        i >= args.size() || args[i].type == ValueType::kMissing || args[i].type == ValueType::kEmpty;
    // For a parameter that is not optional the conversion decides: empty becomes zero, false or
    // the empty text by type, while missing is refused unless the parameter is a variant.
    if (parameters[i].optional && omitted) {
      // The place is filled, not skipped, so out has one entry for each parameter and the members
      // can index it by position.
      out.push_back(Value::Missing());
      continue;
    }
    Value v;
    // An out-parameter needs the caller's variable: a value alone has nowhere to receive it.
    if (IsOutParameter(parameters[i].type) && !args[i].byRef) return Mismatch(static_cast<std::uint32_t>(i));
    if (!ChangeType(args[i], parameters[i].type, v)) return Mismatch(static_cast<std::uint32_t>(i));
    out.push_back(std::move(v));
  }
  return std::nullopt;
}

}  // namespace

// The scenario is taken apart by moving. rejected_ gets one counter per fault and is sized from
// faults_, since the scenario's own list has been moved from by then; this needs faults_ declared
// before rejected_, as members are initialised in the order of their declaration.
ObjectModel::ObjectModel(Scenario scenario, TraceWriter* trace, std::ostream* diagnostics, DispId byNameBase)
    : active_(scenario.active),
      faults_(std::move(scenario.faults)),
      integerType_(scenario.integerType),
      rejected_(faults_.size(), 0),
      itemKind_(scenario.itemKind),
      itemNamesAnyCase_(scenario.itemNamesAnyCase),
      itemByName_(scenario.itemByName),
      byNameBase_(byNameBase),
      trace_(trace),
      diagnostics_(diagnostics) {
  for (DocumentSpec& given : scenario.documents) {
    DocumentState state;
    // open and camera are copied out before given is moved into the state.
    state.open = given.open;
    state.camera = given.camera;
    state.given = std::move(given);
    // documents_.size() is the index this document is about to get, so this line must stay before
    // the push below. openOrder_ holds such indices, and the documents collection counts and
    // numbers by it.
    if (state.open) openOrder_.push_back(documents_.size());
    documents_.push_back(std::move(state));
  }
}

// Takes no account of flags, so for a property both read and written it may give the entry of the
// other kind.
const contract::Member* ObjectModel::MemberOf(ObjectId object, DispId member) const {
  const Node* held = Held(object);
  return held ? MemberOf(*held, member) : nullptr;
}

const contract::Member* ObjectModel::MemberOf(ObjectId object, DispId member, host::InvokeFlags flags) const {
  const Node* held = Held(object);
  return held ? MemberFor(*held, member, flags) : nullptr;
}

// A property both read and written is two members of one number: the one of a kind the flags ask
// for serves, else the first (which then refuses the call).
const contract::Member* ObjectModel::MemberFor(const Node& node, DispId member,
                                               host::InvokeFlags flags) const {
  const contract::Member* first = MemberOf(node, member);
  // Item members are returned as found, because the kind they are served as is worked out in
  // Invoke with the scenario's itemKind_.
  if (!first || first->item || flags.Has(FlagOf(first->kind))) return first;
  // A sibling must agree in byName too, since a number alone does not tell a numbered member from
  // a named one. For a property with a get and a put entry, flags with put alone pass over the get
  // entry and end on the put one.
  for (const contract::Member& m : contract::kMembers) {
    if (&m != first && m.object == first->object && m.byName == first->byName && m.number == first->number &&
        flags.Has(FlagOf(m.kind)))
      return &m;
  }
  return first;
}

// Looks the number up for the object's kind, then takes away members this one document does not
// offer. LookUp and Invoke both come through here, so a hidden member can be neither found by name
// nor called by number.
const contract::Member* ObjectModel::MemberOf(const Node& node, DispId member) const {
  const contract::Member* m = contract::MemberByNumber(node.kind, member, byNameBase_);
  // A document that places nothing (a part) has no occurrences at all, as in a real application.
  if (m && node.kind == ObjectKind::kDocument && m->byName && m->number == number::by_name::kOccurrences &&
      !documents_[node.document].given.occurrences) {
    return nullptr;
  }
  // Only sheet metal has flattened models; a drawing has no models at all.
  if (m && node.kind == ObjectKind::kDocument && m->byName) {
    const std::int32_t type = documents_[node.document].given.type;
    if (m->number == number::by_name::kFlatPatternModels && !IsSheetMetalType(type)) return nullptr;
    if (m->number == number::by_name::kModels && type == kDrawingDocumentType) return nullptr;
  }
  return m;
}

// Makes a fresh id on each call, even for an object already handed out; each id is released on its
// own. The reference belongs to the current client and remembers which opening of its document it
// was taken in.
Value ObjectModel::NewReference(const Node& node) {
  const ObjectId id = nextId_++;
  // Copied before the insertion below, as node may itself be an entry of handles_: Query passes
  // one through QueryNode.
  Node held = node;
  held.owner = client_;
  if (held.document >= 0) held.opening = documents_[held.document].opening;
  handles_[id] = held;
  return Value::Object(id);
}

// An id that belongs to another client is answered as if it did not exist. The pointer leads into
// handles_, so it has to be used or copied before that entry goes.
const ObjectModel::Node* ObjectModel::Handed(ObjectId object) const {
  const auto it = handles_.find(object);
  if (it == handles_.end() || it->second.owner != client_) return nullptr;
  return &it->second;
}

// A closed document's objects are gone: a call on a reference to one of them fails as a call on
// an object its server has disconnected, and only its release still goes through.
const ObjectModel::Node* ObjectModel::Held(ObjectId object) const {
  const Node* node = Handed(object);
  // Objects without a document, such as the application, have no opening to compare and stay good
  // until released.
  if (!node || node->document < 0) return node;
  const DocumentState& d = documents_[node->document];
  // The opening number tells a document opened again from the one closed before: a reference taken
  // at opening n stays dead while the document is open as n + 1.
  return d.open && d.opening == node->opening ? node : nullptr;
}

// Refusals that go through here also appear on the diagnostics stream. The flush puts the line out
// at once, even if the process ends soon after.
Reply ObjectModel::Fail(HResult error, const std::string& why) {
  if (diagnostics_) *diagnostics_ << "cad-standin: " << why << '\n' << std::flush;
  return Raise(error, why);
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

// A fault without a document name applies to its object kind in every document. With one, the full
// name must match exactly, and an object outside any document does not match.
bool ObjectModel::FaultApplies(const Fault& fault, const Node& node) const {
  if (fault.object != node.kind) return false;
  if (fault.document) {
    if (node.document < 0 || documents_[node.document].given.fullName != *fault.document) return false;
  }
  return true;
}

const Fault* ObjectModel::InjectedFault(const Node& node, DispId member, const contract::Member* entry,
                                        MemberKind kind) const {
  // Faults tied to a call number win over those tied to a member, so they are searched in a pass
  // of their own. calls_ already includes the current call, because Invoke counts it first.
  for (const Fault& f : faults_) {
    if (f.type == Fault::Type::kCall && f.call == calls_) return &f;
  }
  for (const Fault& f : faults_) {
    if (f.type != Fault::Type::kMember || !FaultApplies(f, node)) continue;
    if (f.kind && *f.kind != kind) continue;
    // A number is compared with the one the client sent, so it can match even where the object has
    // no such member. A name needs a table entry. Of several faults that match, the first in the
    // list is taken.
    if (f.memberNumber) {
      if (*f.memberNumber != member) continue;
    } else {
      if (!entry || !SameIgnoringCase(entry->name, f.memberName)) continue;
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
  // The node is a temporary, and QueryNode makes a reference only if the interface is granted, so
  // a refused connection leaves nothing to release.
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
  // An injected fault is looked for before the interface test, so it also fails a query that would
  // otherwise be granted.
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
  const contract::Member* m = contract::MemberByName(node.kind, name);
  // The name table goes by object kind alone. Taking the number back through MemberOf applies the
  // rules for this document, so kOccurrences of one that places nothing is an unknown name.
  if (m && MemberOf(node, contract::NumberOf(*m, byNameBase_)) != m) m = nullptr;
  const Reply r = m ? Ok(Value::I4(contract::NumberOf(*m, byNameBase_))) : Error(host::kUnknownName);
  e["error"] = r.error;
  Trace(e);
  return r;
}

// The node without its owner: two references to one object give equal identities although their
// ids differ. The opening is part of it, which keeps a document apart from its later reopening.
std::optional<ObjectModel::Identity> ObjectModel::IdentityOf(ObjectId object) const {
  const Node* held = Held(object);
  if (!held) return std::nullopt;
  return Identity{static_cast<int>(held->kind), held->document, held->set, held->property, held->occurrence,
                  held->opening};
}

std::optional<ObjectKind> ObjectModel::KindOf(ObjectId object) const {
  const Node* held = Held(object);
  if (!held) return std::nullopt;
  return held->kind;
}

Reply ObjectModel::Release(ObjectId object) {
  const Node* held = Handed(object);
  if (!held) return Error(host::kDisconnected);
  // The event is built before the erase, since held points into the entry being removed.
  TraceEvent e = EventFor(*held);
  e["release"] = true;
  handles_.erase(object);
  Trace(e);
  return Ok();
}

// Drops the references the client did not release, those to closed documents included, and traces
// how many there were.
void ObjectModel::Disconnect(ClientId client) {
  std::size_t unreleased = 0;
  for (auto it = handles_.begin(); it != handles_.end();) {
    if (it->second.owner == client) {
      // erase gives the next position; the iterator to the removed entry may not be advanced.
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

// Asks for a busy refusal without making the call. A true answer uses up one rejection. A false
// one changes nothing, so the same check at the start of Invoke then agrees with it. An unknown
// object is false here and fails in Invoke as disconnected.
bool ObjectModel::RejectWhileBusy(ObjectId object, std::optional<DispId> member) {
  const Node* held = Held(object);
  if (!held) return false;
  return Busy(*held, member);
}

bool ObjectModel::Busy(const Node& node, std::optional<DispId> member) {
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    // calls_ + 1 is the number the call would get if served; a refused attempt gets none. With
    // call 3 and rejections 2, calls 1 and 2 go through, the next two attempts are refused and the
    // one after is served as call 3. Rejections of 0 set no limit, so calls are refused from there
    // on.
    if (f.type != Fault::Type::kBusy || calls_ + 1 < f.call) continue;
    if (f.rejections != 0 && rejected_[i] >= f.rejections) continue;
    ++rejected_[i];
    TraceEvent e = EventFor(node);
    if (member) {
      const contract::Member* entry = MemberOf(node, *member);
      if (entry && entry->byName) {
        e["member"] = entry->name;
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
  // Copied because the call may add references to handles_, where held points.
  const Node node = *held;
  if (Busy(node, member)) return Error(kCallRejected);
  // Calls on dead references and busy refusals have returned by now and are not counted. The
  // call-numbered faults and the trace's "n" go by this number.
  ++calls_;
  for (const Fault& f : faults_) {
    if (f.type == Fault::Type::kExitAtCall && f.call == calls_) {
      // The reply only asks for the exit, through exitHost. It leaves before Trace is reached, so
      // the trace has no entry for this call.
      Reply r;
      r.exitHost = true;
      return r;
    }
  }

  // Served as the declared kind when the flags include it, as the standard dispatch of a type
  // library does; a read sent as get alone thus fails on a member declared as a method.
  const contract::Member* entry = MemberFor(node, member, flags);
  const std::optional<MemberKind> declared =
      entry ? std::optional<MemberKind>(contract::DeclaredKindOf(*entry, itemKind_)) : std::nullopt;
  // An unknown member leaves declared empty and is refused below as not found, the same answer a
  // known member gives when asked for in the wrong way. kind is set in either case, since the
  // faults and the trace need one.
  const bool served = declared && flags.Has(FlagOf(*declared));
  const MemberKind kind = served ? *declared : FirstAsked(flags);

  TraceEvent e;
  e["n"] = calls_;
  e["object"] = KindName(node.kind);
  if (node.document >= 0) e["document"] = documents_[node.document].given.fullName;
  // A member reached by name is traced by its name: its number differs from face to face.
  if (entry && entry->byName) {
    e["member"] = entry->name;
  } else {
    e["member"] = member;
  }
  if (entry) e["name"] = entry->name;
  e["kind"] = MemberKindName(kind);
  e["flags"] = FlagsEvent(flags);
  e["args"] = TraceEvent::array();
  // The arguments are traced as they arrived, before conversion, so a text given for a number
  // shows up as text.
  for (const Value& a : args) e["args"].push_back(ValueEvent(a));

  Reply r;
  std::vector<Value> converted;
  // The order of these tests decides which failure the client sees: an injected fault comes before
  // an unknown member, and that before a wrong count or type. Only a call that passes them all
  // reaches Dispatch.
  if (const Fault* injected = InjectedFault(node, member, entry, kind)) {
    r = Raise(injected->error, std::string(KindName(node.kind)) + " " +
                                   (entry ? std::string(entry->name) : std::to_string(member)) + " failed");
    // The failure then carries a fresh reference as well, which stays in handles_ until it is
    // released or its client disconnects.
    if (injected->withObject) r.value = NewReference(node);
  } else if (!served) {
    r = Error(kMemberNotFound);
  } else if (std::optional<Reply> refused = ConvertArguments(entry->parameters, args, converted)) {
    r = std::move(*refused);
  } else {
    r = Dispatch(node, *entry, converted);
  }
  // A member that writes its out-parameters gives a value for each; the other by-reference
  // arguments go back as they came.
  if (r.byRef.empty()) {
    for (const Value& a : args) {
      if (a.byRef) r.byRef.push_back(a);
    }
  }
  e["error"] = r.Returned();
  if (r.raised) {
    e["scode"] = r.error;
    e["description"] = r.description;
  }
  // Only a successful call that was given by-reference arguments lists them again; these are the
  // values after the call, while "args" holds those before it.
  if (r.error == host::kOk && std::any_of(args.begin(), args.end(), [](const Value& a) { return a.byRef; })) {
    e["byrefOut"] = TraceEvent::array();
    for (const Value& v : r.byRef) e["byrefOut"].push_back(ValueEvent(v));
  }
  Trace(e);
  return r;
}

Reply ObjectModel::Handle(const host::wire::Request& request, ClientId client) {
  // NewReference and Handed read client_ from the model, so it has to be set for the whole of
  // Route. The earlier value is put back, so a Handle nested in another leaves the outer one its
  // client.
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
  // A type that none of the cases names is refused rather than ignored.
  return Error(host::kFail);
}

// Turns an item argument into a position from 0. An empty result means at is set; otherwise the
// reply is the refusal to pass on and at is left as it was. Text is taken as a name, so "2" looks
// for an item called 2, not for the second one.
std::optional<Reply> ObjectModel::PickItem(const Value& index, std::size_t count,
                                           const std::function<std::string(std::size_t)>& nameOf,
                                           std::size_t& at) const {
  if (index.type == ValueType::kBstr) {
    // A host whose collections take only numbers refuses the text as it would any other type.
    if (!itemByName_) return Mismatch(0);
    // An empty nameOf marks a collection without names: the loop does not run, and the text ends
    // as a bad index. Where items share a name, the first is found.
    for (std::size_t i = 0; nameOf && i < count; ++i) {
      const std::string name = nameOf(i);
      if (itemNamesAnyCase_ ? SameIgnoringCase(name, index.text) : name == index.text) {
        at = i;
        return std::nullopt;
      }
    }
    return Raise(host::kBadIndex, "no item of that name");
  }
  Value n;
  // The index is rounded like any number: 1.6 picks the second item. Empty becomes 0 and true
  // becomes -1, and both are then out of range.
  if (!ChangeType(index, contract::ParamType::kI4, n)) return Mismatch(0);
  // The client counts from 1. The lower bound is tested first, so the cast to an unsigned type
  // never sees a negative number.
  if (n.i4 < 1 || static_cast<std::size_t>(n.i4) > count) return Raise(host::kBadIndex, "index out of range");
  at = static_cast<std::size_t>(n.i4 - 1);
  return std::nullopt;
}

// The file name with its place among the occurrences of that file name: "Halter.par:2".
std::string ObjectModel::OccurrenceName(const DocumentState& document, std::size_t occurrence) const {
  // The list is read without a test for its presence. MemberOf guarantees it by hiding the
  // collection from documents that have none.
  const std::vector<std::string>& placed = *document.given.occurrences;
  const std::string file = LastComponent(placed[occurrence]);
  std::size_t place = 1;
  // Earlier occurrences are counted by file name alone, so two files of one name in different
  // folders share the numbering. Halter.par, Mutter.par, Halter.par give Halter.par:1,
  // Mutter.par:1 and Halter.par:2.
  for (std::size_t i = 0; i < occurrence; ++i) {
    if (LastComponent(placed[i]) == file) ++place;
  }
  return file + ":" + std::to_string(place);
}

// Only members of their declared kind reach here, their arguments converted (see Invoke).
Reply ObjectModel::Dispatch(const Node& node, const contract::Member& member, Args args) {
  namespace by_name = number::by_name;
  // A number alone does not identify a member; byName tells which of the two numberings it belongs
  // to.
  const auto numbered = [&](DispId n) { return !member.byName && member.number == n; };
  const auto named = [&](DispId n) { return member.byName && member.number == n; };
  const auto count = [&](std::size_t n) { return Ok(Integer(static_cast<std::int32_t>(n))); };

  // A collection's enumerator reads its items through the collection: here it is the collection.
  // The COM face hands it out as an IEnumVARIANT.
  if (numbered(number::kNewEnum)) return Ok(NewReference(node));

  switch (node.kind) {
    case ObjectKind::kApplication:
      return Application(member, args);
    case ObjectKind::kDocuments:
      return Documents(member, args);
    case ObjectKind::kDocument:
      return Document(node, member, args);

    case ObjectKind::kPropertySets: {
      const DocumentState& d = documents_[node.document];
      if (numbered(number::kCount)) {
        // The scenario may set a count that differs from the list. It changes only the number
        // reported; the item lookup below goes by the real size.
        return Ok(Integer(d.given.count.value_or(static_cast<std::int32_t>(d.given.propertySets.size()))));
      }
      if (member.item) {
        std::size_t at;
        const auto nameOf = [&](std::size_t i) { return d.given.propertySets[i].name; };
        if (auto refused = PickItem(args[0], d.given.propertySets.size(), nameOf, at)) return *refused;
        // The node keeps positions, first the document, then the set, then the property, and each
        // access reads the document's data again through them.
        return Ok(NewReference({ObjectKind::kPropertySet, node.document, static_cast<int>(at)}));
      }
      break;
    }
    case ObjectKind::kPropertySet: {
      const PropertySetSpec& s = documents_[node.document].given.propertySets[node.set];
      if (numbered(number::kCount)) {
        return Ok(Integer(s.count.value_or(static_cast<std::int32_t>(s.properties.size()))));
      }
      if (named(by_name::kPropertySetName)) return Ok(Value::Text(s.name));
      if (member.item) {
        std::size_t at;
        const auto nameOf = [&](std::size_t i) { return s.properties[i].name; };
        if (auto refused = PickItem(args[0], s.properties.size(), nameOf, at)) return *refused;
        return Ok(NewReference({ObjectKind::kProperty, node.document, node.set, static_cast<int>(at)}));
      }
      break;
    }
    case ObjectKind::kProperty: {
      const PropertySpec& p =
          documents_[node.document].given.propertySets[node.set].properties[node.property];
      if (numbered(number::kName)) return Ok(Value::Text(p.name));
      if (numbered(number::kValue)) return Ok(p.value);
      break;
    }
    case ObjectKind::kWindows:
      // Each document has its one window, which has no name to be asked for.
      if (named(by_name::kWindowsCount)) return count(1);
      if (member.item) {
        std::size_t at;
        // With one window and no name function, only an index that converts to 1 succeeds.
        if (auto refused = PickItem(args[0], 1, nullptr, at)) return *refused;
        return Ok(NewReference({ObjectKind::kWindow, node.document}));
      }
      break;
    case ObjectKind::kWindow:
      if (numbered(number::kView)) return Ok(NewReference({ObjectKind::kView, node.document}));
      break;
    case ObjectKind::kView:
      return View(documents_[node.document], member, args);
    case ObjectKind::kCoordinateSystems:
      if (numbered(number::kVisible)) {
        DocumentState& d = documents_[node.document];
        if (member.kind == MemberKind::kGet) {
          // Until the client has written the property, the scenario's value is read. The write
          // goes into the document's state and leaves given untouched.
          return Ok(Value::Bool(d.coordinateSystemsVisible.value_or(d.given.coordinateSystemsVisible)));
        }
        d.coordinateSystemsVisible = args[0].boolean;
        return Ok();
      }
      break;
    case ObjectKind::kFlatPatternModels:
      // Sheet metal that was never flattened thus has the collection, but an empty one.
      if (named(by_name::kFlatPatternModelsCount)) return count(documents_[node.document].given.flatPattern ? 1 : 0);
      break;
    case ObjectKind::kModels:
      if (named(by_name::kSaveAsFlatDxf)) return SaveFlatDxf(documents_[node.document], args);
      break;
    case ObjectKind::kOccurrences: {
      const DocumentState& d = documents_[node.document];
      if (named(by_name::kOccurrencesCount)) return count(d.given.occurrences->size());
      if (member.item) {
        std::size_t at;
        const auto nameOf = [&](std::size_t i) { return OccurrenceName(d, i); };
        if (auto refused = PickItem(args[0], d.given.occurrences->size(), nameOf, at)) return *refused;
        Node occurrence{ObjectKind::kOccurrence, node.document};
        occurrence.occurrence = static_cast<int>(at);
        return Ok(NewReference(occurrence));
      }
      break;
    }
    case ObjectKind::kOccurrence: {
      const DocumentState& d = documents_[node.document];
      if (named(by_name::kOccurrenceName)) return Ok(Value::Text(OccurrenceName(d, node.occurrence)));
      if (named(by_name::kOccurrenceFileName))
        return Ok(Value::Text((*d.given.occurrences)[node.occurrence]));
      break;
    }
  }
  return Error(kMemberNotFound);
}

Reply ObjectModel::Application(const contract::Member& member, Args args) {
  switch (member.number) {
    case number::kProbe:
      return Ok(Value::Text("cad-standin"));
    case number::kFlag:
      if (member.kind == MemberKind::kGet) return Ok(Value::Bool(flag_));
      flag_ = args[0].boolean;
      return Ok();
    case number::kActiveDocument:
      // Closing the active document clears active_, so this fails from then on.
      if (!active_) return Fail(host::kFail, "application 2: no document is active");
      return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(*active_)}));
    case number::kDocuments:
      return Ok(NewReference({ObjectKind::kDocuments}));
    case number::kCommand:
      // Each command is recorded and succeeds, including those TurnActiveView does not act on.
      commands_.push_back(args[0].i4);
      TurnActiveView(args[0].i4);
      return Ok();
    case number::kStatusText:
      if (member.kind == MemberKind::kGet) return Ok(Value::Text(statusText_.value_or("")));
      statusText_ = args[0].text;
      return Ok();
  }
  return Error(kMemberNotFound);
}

Reply ObjectModel::Documents(const contract::Member& member, Args args) {
  if (member.byName && member.number == number::by_name::kDocumentsCount) {
    // openOrder_ lists only open documents: when one is closed, the count falls and the documents
    // after it move down by one index.
    return Ok(Integer(static_cast<std::int32_t>(openOrder_.size())));
  }
  if (member.item) {
    std::size_t at;
    // An open document is picked by its file name without the folder; where two share it, the one
    // earlier in openOrder_ is found.
    const auto nameOf = [&](std::size_t i) {
      return LastComponent(documents_[openOrder_[i]].given.fullName);
    };
    if (auto refused = PickItem(args[0], openOrder_.size(), nameOf, at)) return *refused;
    return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(openOrder_[at])}));
  }
  if (member.byName || member.number != number::kOpen) return Error(kMemberNotFound);
  const std::string& name = args[0].text;
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kInvalidArgument, "documents 6: the file name holds a NUL character");
  }
  auto answersTo = [&](const DocumentSpec& given) {
    return given.fullName == name ||
           std::find(given.aliases.begin(), given.aliases.end(), name) != given.aliases.end();
  };
  // Open documents are searched first: asking again for one that is open gives another reference
  // to it and leaves its opening number alone. An alias answers like the full name, and both are
  // compared exactly, case included.
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    if (documents_[i].open && answersTo(documents_[i].given)) {
      return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(i)}));
    }
  }
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    // A closed document whose file is missing is passed over here, so a later one that answers to
    // the same name can still be opened.
    if (!documents_[i].open && answersTo(documents_[i].given) && IsRegularFile(name)) {
      documents_[i].open = true;
      // The number must change with each reopening, or references from before the close would come
      // back to life.
      ++documents_[i].opening;
      openOrder_.push_back(i);
      return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(i)}));
    }
  }
  // A file no scenario document names is opened from disk, unless a scenario document that is
  // not open names it and its file is missing.
  for (const DocumentState& d : documents_) {
    if (answersTo(d.given)) {
      return Fail(host::kFail, "documents 6: no document can be opened as \"" + name + "\"");
    }
  }
  return OpenFromDisk(name);
}

Reply ObjectModel::OpenFromDisk(const std::string& name) {
  if (!IsRegularFile(name)) {
    return Fail(host::kFail, "documents 6: no document can be opened as \"" + name + "\"");
  }
  DocumentState state;
  std::string why;
  // The state is local until the push below, so a failed load leaves the model as it was.
  if (!LoadDocumentFile(name, state.given, why)) return Fail(host::kFail, "documents 6: " + why);
  state.camera = state.given.camera;
  // Nodes keep an index and not a pointer, so adding to the list does not disturb references
  // already handed out.
  documents_.push_back(std::move(state));
  openOrder_.push_back(documents_.size() - 1);
  return Ok(NewReference({ObjectKind::kDocument, static_cast<int>(documents_.size() - 1)}));
}

Reply ObjectModel::Document(const Node& node, const contract::Member& member, Args args) {
  DocumentState& d = documents_[node.document];
  if (member.byName) {
    if (member.number == number::by_name::kCoordinateSystems) {
      return Ok(NewReference({ObjectKind::kCoordinateSystems, node.document}));
    }
    if (member.number == number::by_name::kOccurrences) {
      return Ok(NewReference({ObjectKind::kOccurrences, node.document}));
    }
    if (member.number == number::by_name::kFlatPatternModels) {
      return Ok(NewReference({ObjectKind::kFlatPatternModels, node.document}));
    }
    if (member.number == number::by_name::kModels) return Ok(NewReference({ObjectKind::kModels, node.document}));
    return Error(kMemberNotFound);
  }
  switch (member.number) {
    case number::kFullName:
      return Ok(Value::Text(d.given.fullName));
    case number::kFolder:
      // A document marked as not saved has no folder: the answer is the empty text, not an error.
      return Ok(Value::Text(d.given.saved ? FolderPart(d.given.fullName) : std::string()));
    case number::kFileName:
      return Ok(Value::Text(LastComponent(d.given.fullName)));
    case number::kType:
      return Ok(Integer(d.given.type));
    case number::kPropertySets:
      return Ok(NewReference({ObjectKind::kPropertySets, node.document}));
    case number::kWindows:
      return Ok(NewReference({ObjectKind::kWindows, node.document}));
    case number::kSaveAs:
      return SaveAs(d, args);
    case number::kClose: {
      // Closing marks the document and leaves it in documents_, so the indices held by nodes and
      // openOrder_ keep their meaning. Its references die through the open test in Held, and
      // Documents can open it again.
      d.open = false;
      const auto place =
          std::find(openOrder_.begin(), openOrder_.end(), static_cast<std::size_t>(node.document));
      if (place != openOrder_.end()) openOrder_.erase(place);
      if (active_ && *active_ == static_cast<std::size_t>(node.document)) active_.reset();
      return Ok();
    }
  }
  return Error(kMemberNotFound);
}

// The common end of the members that save a file. A missing folder has an error number of its own;
// a failure in the writing is kFail with the text from why. write has to fill the path it is
// given, not name.
Reply ObjectModel::WriteOut(const std::string& member, const std::string& name, const FileWriter& write) {
  if (!ParentFolderExists(name)) {
    return Fail(host::kPathNotFound, member + ": the folder of \"" + name + "\" does not exist");
  }
  std::string why;
  if (!WriteFileReplacing(name, write, why)) return Fail(host::kFail, member + ": \"" + name + "\": " + why);
  return Ok();
}

Reply ObjectModel::SaveViewImage(const DocumentState& document, Args args) {
  // The style has no effect here. A size left off is the window's, 800 x 600 pixels at a
  // resolution of 1.
  const auto given = [&](std::size_t i, double otherwise) {
    // ConvertArguments has turned optional arguments that were left off or empty into missing, so
    // this one test covers them all.
    return args[i].type == ValueType::kMissing ? otherwise : args[i].r8;
  };
  const double width = given(1, 800), height = given(2, 600), resolution = given(4, 1);
  const std::string& name = args[0].text;
  // Only the part before a NUL would reach the file system, and name another file.
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kInvalidArgument, "view 37: the file name holds a NUL character");
  }
  const std::optional<PictureFormat> format = PictureFormatOf(name);
  if (!format) return Fail(host::kInvalidArgument, "view 37: no picture format for \"" + name + "\"");
  // The resolution scales both sides before rounding to whole pixels: 800 x 600 at 0.5 gives 400 x
  // 300.
  const double w = std::round(width * resolution), h = std::round(height * resolution);
  // Written so that NaN fails too.
  if (!(w >= 1 && w <= kMaxPictureSide && h >= 1 && h <= kMaxPictureSide)) {
    return Fail(host::kInvalidArgument, "view 37: picture size out of range for \"" + name + "\"");
  }
  return WriteOut("view 37", name, [&](const std::filesystem::path& temp, std::string& error) {
    return WriteDocumentPicture(temp, *format, static_cast<int>(w), static_cast<int>(h), document.given, error);
  });
}

Reply ObjectModel::SaveAs(const DocumentState& document, Args args) {
  const std::string& name = args[0].text;
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kInvalidArgument, "document 35: the file name holds a NUL character");
  }
  const std::string ext = LowerExtension(name);
  const bool drawing = document.given.type == kDrawingDocumentType;
  // PDF is settled first, as it is the one format here that a drawing can give; the model formats
  // below refuse drawings.
  if (ext == ".pdf") {
    if (!drawing) {
      return Fail(host::kInvalidArgument,
                  "document 35: \"" + name + "\": only a drawing has a sheet to print as PDF");
    }
    if (!CanPrintSheets())
      return Fail(host::kFail, "document 35: \"" + name + "\": this host prints no PDF");
    return WriteOut("document 35", name, [&](const std::filesystem::path& temp, std::string& error) {
      return WriteDrawingPdf(temp, document.given, error);
    });
  }
  const bool step = ext == ".stp" || ext == ".step";
  // An unknown extension is refused before the drawing test, so a drawing saved under one is told
  // about the format, not about its missing model.
  if (!step && ext != ".igs" && ext != ".iges" && ext != ".stl") {
    return Fail(host::kInvalidArgument, "document 35: no export format for \"" + name + "\"");
  }
  if (drawing) {
    return Fail(host::kFail, "document 35: \"" + name + "\": a drawing has no model of its own to copy");
  }
  if (!step) return SaveModelCopy(document, name, ext == ".stl" ? ModelFormat::kStl : ModelFormat::kIges);
  return WriteOut("document 35", name, [&](const std::filesystem::path& temp, std::string& error) {
    // The model library may throw; to the client that is a refused request, not a dead host.
    std::string content;
    try {
      // With stepTimeStamp_ set, that text is passed on in place of the current time, so the stamp
      // does not follow the clock.
      content = StepFileText(LastComponent(document.given.fullName),
                             stepTimeStamp_.empty() ? StepTimeStampNow() : stepTimeStamp_,
                             document.given.shape.get());
    } catch (const std::exception& e) {
      error = std::string("the model could not be written: ") + e.what();
      return false;
    } catch (...) {
      error = "the model could not be written";
      return false;
    }
    // The file is written only once the whole text exists, so a failure in building the model
    // leaves no partial content.
    return WriteWholeFile(temp, content, error);
  });
}

Reply ObjectModel::SaveModelCopy(const DocumentState& document, const std::string& name, ModelFormat format) {
  const char* what = format == ModelFormat::kStl ? "STL" : "IGES";
  // Asked before WriteOut, so a host without the translator gives this answer whether or not the
  // folder exists.
  if (!CanWriteModel(format)) {
    return Fail(host::kInvalidArgument, "document 35: \"" + name + "\": this host has no " + what + " translator");
  }
  return WriteOut("document 35", name, [&](const std::filesystem::path& temp, std::string& error) {
    return WriteModelFile(format, temp, LastComponent(document.given.fullName), document.given.shape.get(), error);
  });
}

// args: the file name, the three objects to orient the blank by (each missing or a null object),
// and whether to write the flat pattern.
Reply ObjectModel::SaveFlatDxf(const DocumentState& document, Args args) {
  // The checks from here on all come before WriteOut, and the first that fails gives the error, so
  // a refused call writes nothing.
  const std::string& name = args[0].text;
  if (name.find('\0') != std::string::npos) {
    return Fail(host::kInvalidArgument, "models SaveAsFlatDXFEx: the file name holds a NUL character");
  }
  for (std::uint32_t i = 1; i <= 3; ++i) {
    const bool nothing = args[i].type == ValueType::kMissing ||
                         (args[i].type == ValueType::kObject && args[i].object == 0);
    if (!nothing) {
      return Fail(host::kInvalidArgument, "models SaveAsFlatDXFEx: this host orients the blank by nothing but itself");
    }
  }
  if (!IsSheetMetalType(document.given.type)) {
    return Fail(host::kFail, "models SaveAsFlatDXFEx: \"" + document.given.fullName + "\" is no sheet metal");
  }
  if (!args[4].boolean) {
    return Fail(host::kFail, "models SaveAsFlatDXFEx: this host writes only the flat pattern");
  }
  if (LowerExtension(name) != ".dxf") {
    return Fail(host::kInvalidArgument, "models SaveAsFlatDXFEx: \"" + name + "\" is no .dxf file");
  }
  // A part that was never flattened gives a drawing without entities, and no error.
  return WriteOut("models SaveAsFlatDXFEx", name, [&](const std::filesystem::path& temp, std::string& error) {
    // The pointer leads into the document's own flat pattern, which is not copied; null stands for
    // none.
    return WriteWholeFile(temp, FlatPatternDxf(document.given.flatPattern ? &*document.given.flatPattern : nullptr),
                          error);
  });
}

Reply ObjectModel::View(DocumentState& document, const contract::Member& member, Args args) {
  namespace by_name = number::by_name;
  if (!member.byName && member.number == number::kSaveImage) return SaveViewImage(document, args);
  if (!member.byName) return Error(kMemberNotFound);
  Camera& c = document.camera;
  if (member.number == by_name::kGetCamera) {
    // Answers with eleven values in the order kSetCamera takes them: nine of the frame, the
    // perspective flag, then the scale or angle. What the caller's variables held is not used.
    // Because byRef is filled, Invoke does not send the arguments back as they came.
    Reply r = Ok();
    for (double v : c.frame) {
      r.byRef.push_back(Value::R8(v));
      r.byRef.back().byRef = true;
    }
    r.byRef.push_back(Value::Bool(c.perspective));
    r.byRef.back().byRef = true;
    r.byRef.push_back(Value::R8(c.scaleOrAngle));
    r.byRef.back().byRef = true;
    return r;
  }
  if (member.number == by_name::kSetCamera) {
    // The frame is eye, target and up vector, three numbers each. TurnActiveView relies on the
    // same layout.
    for (std::size_t i = 0; i < 9; ++i) c.frame[i] = args[i].r8;
    c.perspective = args[9].boolean;
    c.scaleOrAngle = args[10].r8;
    return Ok();
  }
  return Error(kMemberNotFound);
}

// 40229 looks at the target from the front, right and above, as the host's pictures do, at the
// same distance; 40270 puts the target at the middle of the shape's bounds (where the host knows
// them), the eye at twice the diagonal and the scale to the diagonal. Other commands leave the
// view alone.
void ObjectModel::TurnActiveView(std::int32_t command) {
  constexpr std::int32_t kIsometric = 40229, kFit = 40270;
  // With no document active, a command is recorded by Application and changes no view.
  if (!active_ || (command != kIsometric && command != kFit)) return;
  DocumentState& d = documents_[*active_];
  std::array<double, 9>& f = d.camera.frame;
  double sight[3] = {f[0] - f[3], f[1] - f[4], f[2] - f[5]};
  // sight runs from the target to the eye. The lower limit keeps the division in the fit defined
  // when both are the same point.
  const double distance = std::max(std::sqrt(sight[0] * sight[0] + sight[1] * sight[1] + sight[2] * sight[2]), 1e-9);
  if (command == kIsometric) {
    // The eye goes along (1, -1, 1), whose length is the root of 3, so k on each axis keeps the
    // distance: from 173.2 away, each coordinate ends 100 from the target's.
    const double k = distance / std::sqrt(3.0);
    f[0] = f[3] + k;
    f[1] = f[4] - k;
    f[2] = f[5] + k;
    // Perpendicular to the line of sight, z upwards.
    const double u = 1 / std::sqrt(6.0);
    // (-1, 1, 2) has the length root 6, so u makes it a unit vector. Its product with (1, -1, 1)
    // is -1 - 1 + 2 = 0.
    f[6] = -u;
    f[7] = u;
    f[8] = 2 * u;
    return;
  }
  // Without a mesh both corners stay at the origin, which becomes the target, and the diagonal
  // takes its lower limit of 1.
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  if (const Mesh* mesh = MeshOf(d.given.shape.get()); mesh && mesh->NodeCount() > 0) {
    // The bounds start at the first node; starting from the zeros above would stretch the box of a
    // shape elsewhere to the origin.
    for (int a = 0; a < 3; ++a) low[a] = high[a] = mesh->points[a];
    for (std::size_t i = 0; i < mesh->NodeCount(); ++i) {
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], static_cast<double>(mesh->points[3 * i + a]));
        high[a] = std::max(high[a], static_cast<double>(mesh->points[3 * i + a]));
      }
    }
  }
  const double diagonal = std::max(
      std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                (high[2] - low[2]) * (high[2] - low[2])),
      1.0);
  for (int a = 0; a < 3; ++a) {
    const double middle = (low[a] + high[a]) / 2;
    // sight divided by distance is the direction to the eye, which the fit keeps, as it does the
    // up vector. Bounds of 30 x 40 x 0 have a diagonal of 50, so the eye ends 100 from the middle
    // and the scale becomes 50.
    f[a] = middle + sight[a] / distance * 2 * diagonal;
    f[3 + a] = middle;
  }
  d.camera.scaleOrAngle = diagonal;
}

}  // namespace quendal::standin
