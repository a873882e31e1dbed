// Every operation of the automation interface, written once over the dispatch layer. This file
// is the only one that knows member numbers, interface identifiers and argument types.
#include "host/host_automation.h"

#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "host/call_retry.h"
#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "messages/messages.h"

namespace quendal::host {
namespace {

// Only ConnectApplication uses this, to name the running object it wants. The interface of that
// object is asked for separately, by iid::kApplication.
constexpr char kProgId[] = "SolidEdge.Application";

namespace iid {
// GetObject passes these to Query, so an object that lacks the expected interface fails there,
// before one of the fixed member numbers below is used on it.
constexpr char kApplication[] = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
constexpr char kDocuments[] = "{290D47B0-F718-11CD-8B57-080036181E02}";
constexpr char kDocument[] = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}";
constexpr char kPropertySets[] = "{AED8FE5F-3129-11D1-BC83-0800360E1E02}";
constexpr char kPropertySet[] = "{AED8FE61-3129-11D1-BC83-0800360E1E02}";
constexpr char kProperty[] = "{AED8FE63-3129-11D1-BC83-0800360E1E02}";
constexpr char kWindows[] = "{76118C70-FC09-11CD-8B57-080036181E02}";
constexpr char kWindow[] = "{E68F7241-C6A7-11CE-A434-0800367E0502}";
constexpr char kView[] = "{45BAE7F1-B014-11D0-98E4-08003616CE02}";
constexpr char kCoordinateSystems[] = "{A71C54F3-F998-11D2-BEE5-080036B4D502}";
}  // namespace iid

namespace member {
// A number has meaning only together with the interface it is called on: 6 opens a document on the
// documents collection but closes one on a document, and 1 is the count of a collection but the
// name of a property. A call on the wrong kind of object can therefore reach another member
// instead of failing.
constexpr DispId kItem = 0;
constexpr DispId kCount = 1;
constexpr DispId kPropertyName = 1;
constexpr DispId kPropertyValue = 2;
constexpr DispId kActiveDocument = 2;
constexpr DispId kWindowView = 4;
constexpr DispId kDocumentsOpen = 6;
constexpr DispId kDocumentClose = 6;
constexpr DispId kCoordinateSystemsVisible = 7;
constexpr DispId kFullName = 9;
constexpr DispId kFileName = 18;
constexpr DispId kDocuments = 21;
constexpr DispId kFolder = 23;
constexpr DispId kSaveAs = 35;
constexpr DispId kSaveAsImage = 37;
constexpr DispId kStatusBar = 46;
constexpr DispId kWindows = 48;
constexpr DispId kPropertySets = 52;
constexpr DispId kApplicationFlag = 59;
constexpr DispId kProbe = 63;
constexpr DispId kDocumentType = 70;
constexpr DispId kStartCommand = 79;
}  // namespace member

// Every call into the host returns through here. Once the attachment of the object's session
// has succeeded, a host that is gone, or one that has turned a call away for its whole deadline
// (or a stretch's whole budget of waiting), ends the run at once with a message of its own,
// before any later step can take its silence for a missing document, file or property. Before
// that, the run start's messages speak.
HostError Checked(const HostObject& object, HostError hr) {
  // An object without a session, or one whose session is not attached yet, gets its error back
  // unchanged, so the caller decides what to do with it.
  HostSession* session = object.session();
  if (!session || !session->attached()) return hr;
  if (IsHostLost(hr)) {
    // Detached before the run is ended, so that a host call made on this session while the run is
    // ending gets its error back through the test above and does not start EndRun a second time.
    session->SetAttached(false);
    EndRun(session->platform(), ShowHostLost);
  }
  // A rejection alone does not end the run: while the retry state has not waited out its time, the
  // error goes back to the caller like any other.
  if (IsRejected(hr) && session->retry().WaitedOut()) {
    session->SetAttached(false);
    EndRun(session->platform(), ShowHostNotAnswering);
  }
  return hr;
}

// The base of nearly all calls here. An empty reference gives kPointer without touching the host,
// so callers may pass one on. HostObject::Invoke sees the arguments as const, so nothing the host
// writes into one comes back this way; GetViewCamera calls InvokeByRef for that reason.
HostError Invoke(const HostRef& object, DispId id, InvokeFlags flags, std::initializer_list<Value> args,
                 Value& result) {
  if (!object) return kPointer;
  // HostObject::Invoke takes a span, so the arguments are copied into a vector that lives until
  // the call has returned.
  const std::vector<Value> list(args);
  return Checked(*object, object->Invoke(id, flags, list, result));
}

// Unlike Invoke, this does not test for an empty reference: object must hold something. GetObject
// can rely on that because GetDispatchObject never succeeds with an empty one. Only the error
// number is kept, not the host's text.
HResult Query(const HostRef& object, const char* iid, HostRef& out) {
  return Checked(*object, object->Query(iid, out)).number();
}

// For calls whose result does not matter; what the host returns is released with the local value.
HostError Invoke(const HostRef& object, DispId id, InvokeFlags flags, std::initializer_list<Value> args) {
  Value ignored;
  return Invoke(object, id, flags, args, ignored);
}

// The member named name on object, looked up there; an unknown name is the host's answer.
HostResult<DispId> LookUp(const HostRef& object, const char* name) {
  // On failure the id is 0, which is also the number of kItem, so a caller has to test ok() before
  // using it.
  if (!object) return {kPointer, 0};
  DispId id = 0;
  if (HResult hr = Checked(*object, object->GetIdOfName(name, id)).number(); hr != kOk) return {hr, 0};
  return {kOk, id};
}

// The same, once a run for the objects of documents of type, kept in members under key (the
// member's name, with its object's kind where the name alone does not tell); looked up each time
// where the type is unknown.
HostResult<DispId> LookUp(const HostRef& object, const char* name, const char* key,
                          std::optional<std::int32_t> type, LookedUpMembers& members) {
  if (type) {
    // A hit is answered without a call to the host and without looking at object. An empty
    // reference therefore goes unnoticed here and shows up as kPointer in the Invoke that follows.
    if (const auto known = members.byType.find({*type, key}); known != members.byType.end()) {
      return {kOk, known->second};
    }
  }
  HostResult<DispId> found = LookUp(object, name);
  // Only a successful look-up is stored. After a failure the next document of the same type asks
  // the host again.
  if (found.ok() && type) members.byType.emplace(std::pair<std::int32_t, std::string>(*type, key), found.value());
  return found;
}

// An object-valued member, used through late-bound dispatch as handed out (for objects the
// program has no interface identifier for).
HostResult<HostRef> GetDispatchObject(const HostRef& object, DispId id,
                                      std::initializer_list<Value> args = {}) {
  // kReadOrCall serves properties and methods alike, so one function covers a plain property such
  // as the active document and an indexed Item.
  Value raw;
  if (HostError error = Invoke(object, id, kReadOrCall, args, raw); error != kOk) return {std::move(error), nullptr};
  // A call that succeeds but yields something other than an object, or an empty object, counts as
  // kTypeMismatch. Callers may thus take ok() to mean that the reference is not empty.
  if (raw.type != ValueType::kObject || !raw.object) return {kTypeMismatch, nullptr};
  return {kOk, std::move(raw.object)};
}

// Reads an object-valued member and asks the object for the interface the program uses; the
// reference the member handed out is released once the queried one is held.
HostResult<HostRef> GetObject(const HostRef& object, DispId id, const char* wantedIid,
                              std::initializer_list<Value> args = {}) {
  // A failure of the member itself is passed on whole, with any text of the host; a failure of the
  // query carries its number only.
  HostResult<HostRef> raw = GetDispatchObject(object, id, args);
  if (!raw.ok()) return raw;
  HostRef queried;
  if (HResult hr = Query(raw.value(), wantedIid, queried); hr != kOk) return {hr, nullptr};
  // A query that reports success without an object is turned into a failure, which keeps the rule
  // that an ok() result is never empty.
  if (!queried) return {kNoInterface, nullptr};
  return {kOk, std::move(queried)};
}

// A collection object with its "Count" and "Item" looked up.
HostResult<HostCollection> AsCollection(HostResult<HostRef> object) {
  // Takes a result instead of a reference so that it can wrap GetObject or GetDispatchObject
  // directly; their error passes straight through.
  if (!object.ok()) return {object.error(), {}};
  // The two zeros only hold the places of the member numbers. The collection is handed out after
  // both look-ups have succeeded, so no caller sees them.
  HostCollection collection{std::move(object).value(), 0, 0};
  HostResult<DispId> count = LookUp(collection.object, "Count");
  if (!count.ok()) return {count.error(), {}};
  HostResult<DispId> item = LookUp(collection.object, "Item");
  if (!item.ok()) return {item.error(), {}};
  collection.count = count.value();
  collection.item = item.value();
  return {kOk, std::move(collection)};
}

// The object itself converts the value to text, so a property of any convertible type can be read.
// A null value is a failure (kTypeMismatch) and stays distinct from an empty text.
HostResult<std::string> GetText(const HostRef& object, DispId id) {
  if (!object) return {kPointer, {}};
  std::string text;
  const HResult hr = Checked(*object, object->GetAsText(id, text));
  if (hr != kOk) return {hr, {}};
  return {kOk, std::move(text)};
}

// A name of the document's file. One that holds a NUL would name another file at every service
// that stops at it (the POSIX calls, every Win32 W function), so it counts as a failed read; so
// does any of the characters forbidden.
HostResult<std::string> GetPathText(const HostRef& document, DispId id, std::string_view forbidden) {
  // A failed read keeps its own error; only a text that was read is searched. With
  // kNulAndSeparators, "sub\part.par" becomes kBadPathName, while with kNul it passes.
  HostResult<std::string> r = GetText(document, id);
  if (r.ok() && r.value().find_first_of(forbidden) != std::string::npos) return {kBadPathName, {}};
  return r;
}

// The length has to be given: built from the literal alone, the view would stop at the NUL and be
// empty, and find_first_of with an empty set never finds anything. The same goes for the three
// characters of the next constant.
constexpr std::string_view kNul("\0", 1);
// A file name is one component: a folder separator in it would step into another folder.
constexpr std::string_view kNulAndSeparators("\0\\/", 3);

// Accepts two-byte and four-byte integers and widens the former. Nothing is converted: a boolean,
// a double or a number held as text gives kTypeMismatch.
HostResult<std::int32_t> GetInteger(const HostRef& object, DispId id) {
  Value v;
  if (HResult hr = Invoke(object, id, kReadOrCall, {}, v); hr != kOk) return {hr, 0};
  switch (v.type) {
    case ValueType::kI2:
      return {kOk, v.i2};
    case ValueType::kI4:
      return {kOk, v.i4};
    default:
      return {kTypeMismatch, 0};
  }
}

// Uses the fixed number of Count, so it suits only objects queried for an interface where that is
// 1, here property sets and property set. Collections made by AsCollection carry a looked-up
// number instead.
HostResult<std::int16_t> GetCount16(const HostRef& object) {
  HostResult<std::int32_t> n = GetInteger(object, member::kCount);
  if (!n.ok()) return {n.error(), 0};
  // The index functions for these collections take 16 bits, so a larger count could not be walked.
  // 32767 passes; 32768 gives kOverflow, where a bare cast would make it -32768. A negative count
  // within range is passed on as it is.
  if (n.value() < std::numeric_limits<std::int16_t>::min() ||
      n.value() > std::numeric_limits<std::int16_t>::max()) {
    return {kOverflow, 0};
  }
  return {kOk, static_cast<std::int16_t>(n.value())};
}

}  // namespace

HostResult<HostRef> ConnectApplication(HostSession& session) {
  // Cleared first, so that a failure while connecting is returned to the caller and does not end
  // the run in Checked. A successful connection leaves it cleared; ProbeApplication sets it.
  session.SetAttached(false);
  HostRef application;
  HResult hr = ConnectRunningObject(session, kProgId, iid::kApplication, application);
  // Success without an object is reported as if no running host had been found.
  if (hr == kOk && !application) hr = kUnavailable;
  if (hr != kOk) return {hr, nullptr};
  return {kOk, std::move(application)};
}

// Has to follow ConnectApplication: from its success on, Checked ends the run for a lost or
// unresponsive host. On a session not yet attached, a failure of the probe itself still comes back
// to the caller.
HResult ProbeApplication(const HostRef& application) {
  const HResult hr = Invoke(application, member::kProbe, kReadOrCall, {});
  // The attachment has succeeded.
  if (hr == kOk && application->session()) application->session()->SetAttached(true);
  return hr;
}

HResult SetApplicationFlag(const HostRef& application, bool value) {
  return Invoke(application, member::kApplicationFlag, kPropertyPut, {Value::Bool(value)});
}

HostResult<HostRef> GetActiveDocument(const HostRef& application) {
  return GetObject(application, member::kActiveDocument, iid::kDocument);
}

// Fetches the documents object anew on each call. To open several documents, a caller can keep the
// result of GetDocumentsObject and use OpenDocumentIn.
HostResult<HostRef> OpenDocument(const HostRef& application, const std::string& fullName) {
  HostResult<HostRef> documents = GetDocumentsObject(application);
  if (!documents.ok()) return documents;
  return OpenDocumentIn(documents.value(), fullName);
}

HostResult<HostRef> GetDocumentsObject(const HostRef& application) {
  return GetObject(application, member::kDocuments, iid::kDocuments);
}

HostResult<HostRef> OpenDocumentIn(const HostRef& documents, const std::string& fullName) {
  // The path goes as a text by reference, but the helper works on a copy, so fullName stays
  // unchanged whatever the host does with it.
  return GetObject(documents, member::kDocumentsOpen, iid::kDocument, {Value::TextByRef(fullName)});
}

HResult RunHostCommand(const HostRef& application, std::int32_t command) {
  return Invoke(application, member::kStartCommand, kReadOrCall, {Value::I4(command)});
}

HResult SetStatusText(const HostRef& application, const std::string& text) {
  return Invoke(application, member::kStatusBar, kPropertyPut, {Value::Text(text)});
}

HResult SetLastStatusText(const HostRef& application, const std::string& text) {
  if (!application) return kPointer;
  const std::vector<Value> args{Value::Text(text)};
  Value ignored;
  // Calls the object directly because the Invoke helper would pass the answer to Checked, which
  // ends the run on a rejection that has waited out its time. The empty reference is tested above
  // for the same reason. Any other failure, a lost host included, still goes through Checked
  // below.
  const HResult hr = application->Invoke(member::kStatusBar, kPropertyPut, args, ignored);
  if (IsRejected(hr)) return hr;  // given up: the summary and the record still follow
  return Checked(*application, hr);
}

// The same pair of conditions as in Checked, for a rejection that came back instead of ending the
// run: one from before the attachment, or one returned by SetLastStatusText.
bool IsNotAnswering(const HostSession& session, HResult error) {
  return IsRejected(error) && session.retry().WaitedOut();
}

HostResult<std::string> GetFullName(const HostRef& document) {
  return GetPathText(document, member::kFullName, kNul);
}
HostResult<std::string> GetFolder(const HostRef& document) {
  return GetPathText(document, member::kFolder, kNul);
}
HostResult<std::string> GetFileName(const HostRef& document) {
  return GetPathText(document, member::kFileName, kNulAndSeparators);
}

HostResult<std::int32_t> GetDocumentType(const HostRef& document) {
  return GetInteger(document, member::kDocumentType);
}

HostResult<HostRef> GetPropertySets(const HostRef& document) {
  return GetObject(document, member::kPropertySets, iid::kPropertySets);
}

HostResult<HostRef> GetFirstWindow(const HostRef& document) {
  HostResult<HostRef> windows = GetObject(document, member::kWindows, iid::kWindows);
  if (!windows.ok()) return windows;
  // The first window is item 1, not 0, and the index goes as a two-byte integer. The windows
  // collection is released on return; the window keeps its own reference.
  return GetObject(windows.value(), member::kItem, iid::kWindow, {Value::I2(1)});
}

HResult HideCoordinateSystems(const HostRef& document) {
  // Only fills the parameter: without a type nothing is read from it or stored in it, so every
  // call looks the member up again. The other short forms below work the same way.
  LookedUpMembers members;
  return HideCoordinateSystems(document, std::nullopt, members);
}

HResult HideCoordinateSystems(const HostRef& document, std::optional<std::int32_t> type,
                              LookedUpMembers& members) {
  return SetCoordinateSystemsVisible(document, false, type, members);
}

// Returns a HostError, not just a number, so that the host's own text about a failed save reaches
// the caller.
HostError SaveDocumentAs(const HostRef& document, const std::string& fileName) {
  return Invoke(document, member::kSaveAs, kReadOrCall, {Value::Text(fileName)});
}

HResult CloseDocument(const HostRef& document) {
  return Invoke(document, member::kDocumentClose, kReadOrCall, {Value::Bool(false)});
}

HostError SaveViewImage(const HostRef& window, const std::string& fileName, double width, double height,
                        double resolution) {
  HostResult<HostRef> view = GetObject(window, member::kWindowView, iid::kView);
  if (!view.ok()) return view.error();
  // Arguments are told apart by position, so the optional one between height and resolution has to
  // be sent as missing; leaving it out would move resolution into its place.
  return Invoke(
      view.value(), member::kSaveAsImage, kReadOrCall,
      {Value::Text(fileName), Value::R8(width), Value::R8(height), Value::Missing(), Value::R8(resolution)});
}

namespace {

// The view of a window, used through late-bound dispatch: its camera's members are looked up.
HostResult<HostRef> GetView(const HostRef& window) { return GetObject(window, member::kWindowView, iid::kView); }

HostResult<HostRef> GetCoordinateSystems(const HostRef& document, std::optional<std::int32_t> type,
                                         LookedUpMembers& members) {
  // The number is looked up and kept per document type, so one found on a document of one type is
  // never used on another. The object is then queried for its interface, which is what allows the
  // fixed number kCoordinateSystemsVisible on it.
  HostResult<DispId> id = LookUp(document, "CoordinateSystems", "CoordinateSystems", type, members);
  if (!id.ok()) return {id.error(), nullptr};
  return GetObject(document, id.value(), iid::kCoordinateSystems);
}

}  // namespace

HostResult<ViewCamera> GetViewCamera(const HostRef& window) {
  LookedUpMembers members;
  return GetViewCamera(window, std::nullopt, members);
}

HostResult<ViewCamera> GetViewCamera(const HostRef& window, std::optional<std::int32_t> type,
                                     LookedUpMembers& members) {
  HostResult<HostRef> view = GetView(window);
  if (!view.ok()) return {view.error(), {}};
  // The key carries "View." because the member belongs to the view, while the cache is keyed by
  // the type of the document.
  HostResult<DispId> get = LookUp(view.value(), "GetCamera", "View.GetCamera", type, members);
  if (!get.ok()) return {get.error(), {}};
  // Eleven variables of the caller's, by reference: nine doubles, a boolean and a double.
  std::vector<Value> args;
  for (int i = 0; i < 11; ++i) {
    Value v = i == 9 ? Value::Bool(false) : Value::R8(0);
    // Marked by reference so that the host has a slot to write each value into; the zeros and the
    // false are only starting values.
    v.byRef = true;
    args.push_back(std::move(v));
  }
  Value ignored;
  if (HResult hr = Checked(*view.value(), view.value()->InvokeByRef(get.value(), kReadOrCall, args, ignored));
      hr != kOk)
    return {hr, {}};
  ViewCamera camera;
  // All eleven types are tested before any value is read, since each type has its own field in
  // Value. One slot of another type fails the whole call, so no half-filled camera is returned.
  for (std::size_t i = 0; i < 11; ++i) {
    const ValueType wanted = i == 9 ? ValueType::kBool : ValueType::kR8;
    if (args[i].type != wanted) return {kTypeMismatch, {}};
  }
  // Slots 0 to 8 are the frame, 9 the perspective flag and 10 the scale or angle. SetViewCamera
  // sends the same order, so a camera read here can be put back unchanged; the two have to be
  // altered together.
  for (std::size_t i = 0; i < 9; ++i) camera.frame[i] = args[i].r8;
  camera.perspective = args[9].boolean;
  camera.scaleOrAngle = args[10].r8;
  return {kOk, camera};
}

HResult SetViewCamera(const HostRef& window, const ViewCamera& camera) {
  LookedUpMembers members;
  return SetViewCamera(window, camera, std::nullopt, members);
}

HResult SetViewCamera(const HostRef& window, const ViewCamera& camera, std::optional<std::int32_t> type,
                      LookedUpMembers& members) {
  HostResult<HostRef> view = GetView(window);
  if (!view.ok()) return view.error();
  HostResult<DispId> set = LookUp(view.value(), "SetCamera", "View.SetCamera", type, members);
  if (!set.ok()) return set.error();
  const std::array<double, 9>& f = camera.frame;
  return Invoke(view.value(), set.value(), kReadOrCall,
                {Value::R8(f[0]), Value::R8(f[1]), Value::R8(f[2]), Value::R8(f[3]), Value::R8(f[4]),
                 Value::R8(f[5]), Value::R8(f[6]), Value::R8(f[7]), Value::R8(f[8]), Value::Bool(camera.perspective),
                 Value::R8(camera.scaleOrAngle)});
}

HostResult<bool> GetCoordinateSystemsVisible(const HostRef& document) {
  LookedUpMembers members;
  return GetCoordinateSystemsVisible(document, std::nullopt, members);
}

HostResult<bool> GetCoordinateSystemsVisible(const HostRef& document, std::optional<std::int32_t> type,
                                             LookedUpMembers& members) {
  HostResult<HostRef> systems = GetCoordinateSystems(document, type, members);
  if (!systems.ok()) return {systems.error(), false};
  Value v;
  if (HResult hr = Invoke(systems.value(), member::kCoordinateSystemsVisible, kReadOrCall, {}, v); hr != kOk)
    return {hr, false};
  // Only a real boolean is accepted; an integer standing for true or false is a kTypeMismatch.
  if (v.type != ValueType::kBool) return {kTypeMismatch, false};
  return {kOk, v.boolean};
}

HResult SetCoordinateSystemsVisible(const HostRef& document, bool visible) {
  LookedUpMembers members;
  return SetCoordinateSystemsVisible(document, visible, std::nullopt, members);
}

HResult SetCoordinateSystemsVisible(const HostRef& document, bool visible, std::optional<std::int32_t> type,
                                    LookedUpMembers& members) {
  // The former state is not read, so a caller that wants to restore it has to call
  // GetCoordinateSystemsVisible first.
  HostResult<HostRef> systems = GetCoordinateSystems(document, type, members);
  if (!systems.ok()) return systems.error();
  return Invoke(systems.value(), member::kCoordinateSystemsVisible, kPropertyPut, {Value::Bool(visible)});
}

HostResult<std::int32_t> GetFlatPatternCount(const HostRef& document) {
  LookedUpMembers members;
  return GetFlatPatternCount(document, std::nullopt, members);
}

HostResult<std::int32_t> GetFlatPatternCount(const HostRef& document, std::optional<std::int32_t> type,
                                             LookedUpMembers& members) {
  // If the document does not know this name, the look-up's error is returned, not a count of zero,
  // so the two cases stay distinct.
  HostResult<DispId> id = LookUp(document, "FlatPatternModels", "FlatPatternModels", type, members);
  if (!id.ok()) return {id.error(), 0};
  HostResult<HostRef> flattened = GetDispatchObject(document, id.value());
  if (!flattened.ok()) return {flattened.error(), 0};
  // "Count" alone as the key would be shared by the Count of any other collection reached from the
  // same document type, and their numbers may differ.
  HostResult<DispId> count = LookUp(flattened.value(), "Count", "FlatPatternModels.Count", type, members);
  if (!count.ok()) return {count.error(), 0};
  return GetInteger(flattened.value(), count.value());
}

HostError SaveFlatPatternDxf(const HostRef& document, const std::string& fileName) {
  LookedUpMembers members;
  return SaveFlatPatternDxf(document, fileName, std::nullopt, members);
}

HostError SaveFlatPatternDxf(const HostRef& document, const std::string& fileName, std::optional<std::int32_t> type,
                             LookedUpMembers& members) {
  HostResult<DispId> id = LookUp(document, "Models", "Models", type, members);
  if (!id.ok()) return id.error();
  HostResult<HostRef> models = GetDispatchObject(document, id.value());
  if (!models.ok()) return models.error();
  HostResult<DispId> save = LookUp(models.value(), "SaveAsFlatDXFEx", "Models.SaveAsFlatDXFEx", type, members);
  if (!save.ok()) return save.error();
  // The faces, edges and vertices to orient the blank by: none (Nothing), as macros pass them.
  const Value nothing = Value::Object(nullptr);
  // An empty object is still an argument that is present, unlike Value::Missing, so all three
  // places are filled. The same value can be used three times because the list copies it.
  return Invoke(models.value(), save.value(), kReadOrCall,
                {Value::Text(fileName), nothing, nothing, nothing, Value::Bool(true)});
}

// Gives the collection with its Count and Item, at the cost of two look-ups by name;
// GetDocumentsObject gives the bare object, which is enough for opening.
HostResult<HostCollection> GetDocuments(const HostRef& application) {
  return AsCollection(GetObject(application, member::kDocuments, iid::kDocuments));
}

HostResult<std::int32_t> GetDocumentCount(const HostCollection& documents) {
  // documents.count is the member number of Count, not a number of documents. The host is asked on
  // each call, so the answer follows documents being opened and closed.
  return GetInteger(documents.object, documents.count);
}

HostResult<HostRef> GetDocumentItem(const HostCollection& documents, std::int32_t index) {
  return GetObject(documents.object, documents.item, iid::kDocument, {Value::I4(index)});
}

HostResult<HostCollection> GetOccurrences(const HostRef& document) {
  HostResult<DispId> occurrences = LookUp(document, "Occurrences");
  if (!occurrences.ok()) return {occurrences.error(), {}};
  // No interface identifier is used here, so Count and Item are found by name on the object as the
  // host handed it out.
  return AsCollection(GetDispatchObject(document, occurrences.value()));
}

HostResult<std::int32_t> GetOccurrenceCount(const HostCollection& occurrences) {
  return GetInteger(occurrences.object, occurrences.count);
}

HostResult<HostRef> GetOccurrence(const HostCollection& occurrences, std::int32_t index) {
  return GetDispatchObject(occurrences.object, occurrences.item, {Value::I4(index)});
}

HostResult<std::string> GetOccurrenceFileName(const HostRef& occurrence, LookedUpMembers& members) {
  // One number is kept for all occurrences, whatever the type of their document, so an assembly
  // with many of them costs a single look-up. A failed look-up leaves it unset and the next
  // occurrence tries again.
  if (!members.occurrenceFileName) {
    HostResult<DispId> name = LookUp(occurrence, "OccurrenceFileName");
    if (!name.ok()) return {name.error(), {}};
    members.occurrenceFileName = name.value();
  }
  // Only a NUL is refused: folder separators are let through, unlike in GetFileName.
  return GetPathText(occurrence, *members.occurrenceFileName, kNul);
}

HostResult<std::int16_t> GetPropertySetCount(const HostRef& propertySets) { return GetCount16(propertySets); }

HostResult<HostRef> GetPropertySet(const HostRef& propertySets, std::int16_t index) {
  // The index is sent as a two-byte integer, matching the range GetCount16 lets through.
  return GetObject(propertySets, member::kItem, iid::kPropertySet, {Value::I2(index)});
}

HostResult<std::int16_t> GetPropertyCount(const HostRef& propertySet) { return GetCount16(propertySet); }

HostResult<HostRef> GetProperty(const HostRef& propertySet, std::int16_t index) {
  return GetObject(propertySet, member::kItem, iid::kProperty, {Value::I2(index)});
}

HostResult<HostRef> GetPropertyByName(const HostRef& propertySet, const std::string& name) {
  // Item is the same member as in GetProperty; the type of the argument, text instead of a number,
  // makes the host look by name. A name it does not have comes back as the host's error.
  return GetObject(propertySet, member::kItem, iid::kProperty, {Value::Text(name)});
}

HostResult<std::string> GetPropertyName(const HostRef& property) {
  return GetText(property, member::kPropertyName);
}

HostResult<std::string> GetPropertyValueText(const HostRef& property) {
  // Numbers and dates arrive as text in the user's locale, so the same value can read differently
  // on another machine. A property with a null value fails with kTypeMismatch and does not give an
  // empty text.
  return GetText(property, member::kPropertyValue);
}

}  // namespace quendal::host
