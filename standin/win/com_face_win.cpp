#include "standin/win/com_face_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/com_scoped.h"
#include "host/variant_value_win.h"
#include "platform/wide_text_win.h"
#include "standin/contract.h"
#include "standin/win/type_library_win.h"

namespace quendal::standin {
namespace {

using host::HResult;
using host::wire::ObjectId;
using host::wire::Value;

// Only these are passed on to the model; the COM runtime asks for many interfaces of its own
// while marshaling (IMarshal, IStdMarshalInfo, ...), which are none of the host's business.
bool IsHostInterface(const std::string& iid) {
  for (const char* known : contract::kInterfaces) {
    if (iid == known) return true;
  }
  return false;
}

std::size_t g_live = 0;
LiveObjectsChanged g_changed = nullptr;
// Every model object a client can call, by its COM identity, for the message filter.
std::map<const IUnknown*, ObjectId> g_objects;

// An {"exitAtCall": N} fault: the host dies with the call, the client sees the server go.
const Reply& Checked(const Reply& reply) {
  if (reply.exitHost) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return reply;
}

void CountLive(int delta) {
  g_live = static_cast<std::size_t>(static_cast<long long>(g_live) + delta);
  if (g_changed) g_changed(g_live);
}

// A VARIANT argument as the model's value. Any by-reference form, a VARIANT by reference
// included (how a script passes its variables), is taken as its value marked by reference; a
// numeric type the model has no place for (VT_R4, VT_UI1, VT_I8, VT_CY, VT_DATE, ...) comes as
// a whole number or a double, which the model converts to the parameter's type as
// VariantChangeType would. Objects are not taken as arguments.
HRESULT ArgumentOf(const VARIANT& v, Value& out) {
  const auto noObjects = [](IDispatch*, ObjectId&) -> HRESULT { return DISP_E_TYPEMISMATCH; };
  host::ScopedVariant value;
  // VariantCopyInd refuses a reference to a reference; it only reads its source.
  if (FAILED(VariantCopyInd(value.Get(), const_cast<VARIANT*>(&v)))) return DISP_E_TYPEMISMATCH;
  const HRESULT hr = host::FromVariant(*value.Get(), host::OtherVariantTypes::kConvert, noObjects, out);
  if (SUCCEEDED(hr)) out.byRef = (V_VT(&v) & VT_BYREF) != 0;
  return hr;
}

// A member's failure as a server that dispatches through its type library delivers it:
// DISP_E_EXCEPTION, with the number the member raised and what failed in the exception.
HRESULT Raised(const Reply& reply, EXCEPINFO* exception) {
  if (exception) {
    *exception = EXCEPINFO{};
    exception->scode = reply.error;
    exception->bstrSource = SysAllocString(L"cad-standin");
    const std::wstring text = Widen(reply.description);
    exception->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  return DISP_E_EXCEPTION;
}

// An object's own interface as the type library declares it: dual. After IDispatch's seven
// entries its method table has one entry per member, in the library's order, which an
// early-bound client (a reference set in VBA, a generated wrapper) calls directly, through the
// interface's stub when it runs in another process. Each entry calls the object's Invoke as the
// standard dispatch would, with the member's number and declared kind, and hands the result
// back as its declared type.
//
// The table is laid out by hand, since its length depends on the kind of object: a COM method
// table is an array of function pointers behind the object's first word. Every entry takes the
// object as its first argument, and on x64 one calling convention serves all of them.
using Slot = void (*)();

struct DualFace {
  const Slot* table;  // first, where every caller looks for it
  IID iid;
  IDispatch* inner;  // owned
  ULONG refs;
};

// The C++ type in which a VARIANT of that type holds its value, and where.
template <VARTYPE>
struct Held;
template <>
struct Held<VT_BOOL> {
  using type = VARIANT_BOOL;
  static type& In(VARIANT& v) { return V_BOOL(&v); }
};
template <>
struct Held<VT_I4> {
  using type = LONG;
  static type& In(VARIANT& v) { return V_I4(&v); }
};
template <>
struct Held<VT_R8> {
  using type = double;
  static type& In(VARIANT& v) { return V_R8(&v); }
};
template <>
struct Held<VT_BSTR> {
  using type = BSTR;
  static type& In(VARIANT& v) { return V_BSTR(&v); }
};
template <>
struct Held<VT_DISPATCH> {
  using type = IDispatch*;
  static type& In(VARIANT& v) { return V_DISPATCH(&v); }
};
// Out-parameters: the caller's variable.
template <>
struct Held<VT_R8 | VT_BYREF> {
  using type = double*;
  static type& In(VARIANT& v) { return V_R8REF(&v); }
};
template <>
struct Held<VT_BOOL | VT_BYREF> {
  using type = VARIANT_BOOL*;
  static type& In(VARIANT& v) { return V_BOOLREF(&v); }
};
template <>
struct Held<VT_UNKNOWN> {
  using type = IUnknown*;
  static type& In(VARIANT& v) { return V_UNKNOWN(&v); }
};
template <>
struct Held<VT_VARIANT> {
  using type = VARIANT;
  static type& In(VARIANT& v) { return v; }
};

// The argument is the caller's, borrowed for the call: nothing of it is freed here.
template <VARTYPE kType>
VARIANT AsArgument(typename Held<kType>::type value) {
  if constexpr (kType == VT_VARIANT) {
    return value;
  } else {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = kType;
    Held<kType>::In(v) = value;
    return v;
  }
}

HRESULT CallThroughInvoke(DualFace* face, const contract::Member& m, std::span<VARIANT> natural,
                          VARIANT* result) {
  std::vector<VARIANT> reversed(natural.rbegin(), natural.rend());
  DISPID putValue = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  WORD flags = DISPATCH_METHOD;
  if (m.item) {
    flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;  // one entry, however the scenario declares Item
  } else if (m.kind == MemberKind::kGet) {
    flags = DISPATCH_PROPERTYGET;
  } else if (m.kind == MemberKind::kPut) {
    flags = DISPATCH_PROPERTYPUT;
    params.rgdispidNamedArgs = &putValue;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  const HRESULT hr = face->inner->Invoke(contract::NumberOf(m, contract::kComByNameBase), IID_NULL,
                                         LOCALE_USER_DEFAULT, flags, &params, result, &exception, nullptr);
  host::ScopedBstr source, description, helpFile;
  source.Reset(exception.bstrSource);
  description.Reset(exception.bstrDescription);
  helpFile.Reset(exception.bstrHelpFile);
  if (hr != DISP_E_EXCEPTION) return hr;
  // A method of the interface itself returns the number the member raised, its text in the
  // thread's error object, as a type-library server's methods do.
  Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.GetAddressOf()))) {
    create->SetGUID(face->iid);
    create->SetSource(source.Get());
    create->SetDescription(description.Get());
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  }
  return exception.scode;
}

// The result handed over as the declared type; the out parameter is set on failure too.
template <VARTYPE kType>
HRESULT Deliver(HRESULT hr, VARIANT& result, typename Held<kType>::type& out) {
  if constexpr (kType == VT_VARIANT) {
    VariantInit(&out);
  } else {
    out = {};
  }
  if (FAILED(hr)) return hr;
  if (kType != VT_VARIANT && V_VT(&result) != kType &&
      FAILED(hr = VariantChangeType(&result, &result, 0, kType)))
    return hr;
  out = Held<kType>::In(result);
  V_VT(&result) = VT_EMPTY;  // handed over
  return S_OK;
}

// The entry of member G of the table of members.
template <std::size_t G, class Places = std::make_index_sequence<contract::kMembers[G].parameters.size()>,
          bool kHasResult = ResultOf(contract::kMembers[G]) != VT_EMPTY>
struct Entry;

template <std::size_t G, std::size_t... P>
struct Entry<G, std::index_sequence<P...>, false> {
  static HRESULT STDMETHODCALLTYPE
  Call(DualFace* face, typename Held<ParameterType(contract::kMembers[G].parameters[P].type)>::type... args) {
    std::array<VARIANT, sizeof...(P)> natural{
        AsArgument<ParameterType(contract::kMembers[G].parameters[P].type)>(args)...};
    return CallThroughInvoke(face, contract::kMembers[G], natural, nullptr);
  }
};

template <std::size_t G, std::size_t... P>
struct Entry<G, std::index_sequence<P...>, true> {
  static constexpr VARTYPE kResult = ResultOf(contract::kMembers[G]);
  static HRESULT STDMETHODCALLTYPE
  Call(DualFace* face, typename Held<ParameterType(contract::kMembers[G].parameters[P].type)>::type... args,
       typename Held<kResult>::type* out) {
    if (!out) return E_POINTER;
    std::array<VARIANT, sizeof...(P)> natural{
        AsArgument<ParameterType(contract::kMembers[G].parameters[P].type)>(args)...};
    host::ScopedVariant result;
    const HRESULT hr = CallThroughInvoke(face, contract::kMembers[G], natural, result.Get());
    return Deliver<kResult>(hr, *result.Get(), *out);
  }
};

HRESULT STDMETHODCALLTYPE FaceQueryInterface(DualFace* face, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // The face is the object's identity as well: its first seven entries are IDispatch's.
  if (riid != face->iid && riid != IID_IUnknown && riid != IID_IDispatch)
    return face->inner->QueryInterface(riid, out);
  ++face->refs;
  *out = face;
  return S_OK;
}
ULONG STDMETHODCALLTYPE FaceAddRef(DualFace* face) { return ++face->refs; }
ULONG STDMETHODCALLTYPE FaceRelease(DualFace* face) {
  const ULONG left = --face->refs;
  if (left == 0) {
    g_objects.erase(reinterpret_cast<const IUnknown*>(face));
    face->inner->Release();
    delete face;
  }
  return left;
}
HRESULT STDMETHODCALLTYPE FaceGetTypeInfoCount(DualFace* face, UINT* count) {
  return face->inner->GetTypeInfoCount(count);
}
HRESULT STDMETHODCALLTYPE FaceGetTypeInfo(DualFace* face, UINT index, LCID lcid, ITypeInfo** info) {
  return face->inner->GetTypeInfo(index, lcid, info);
}
HRESULT STDMETHODCALLTYPE FaceGetIDsOfNames(DualFace* face, REFIID riid, LPOLESTR* names, UINT count,
                                            LCID lcid, DISPID* ids) {
  return face->inner->GetIDsOfNames(riid, names, count, lcid, ids);
}
HRESULT STDMETHODCALLTYPE FaceInvoke(DualFace* face, DISPID member, REFIID riid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argError) {
  return face->inner->Invoke(member, riid, lcid, flags, params, result, exception, argError);
}

template <std::size_t... G>
std::array<Slot, sizeof...(G)> MemberEntries(std::index_sequence<G...>) {
  return {reinterpret_cast<Slot>(&Entry<G>::Call)...};
}

// Each kind's table: IDispatch's seven entries, then its members in the order of the table of
// members, which is the type library's order.
const std::vector<Slot>& MethodTable(ObjectKind kind) {
  static const std::array<std::vector<Slot>, kObjectKinds> tables = [] {
    const auto members = MemberEntries(std::make_index_sequence<std::size(contract::kMembers)>());
    std::array<std::vector<Slot>, kObjectKinds> t;
    for (std::vector<Slot>& table : t) {
      table = {reinterpret_cast<Slot>(&FaceQueryInterface), reinterpret_cast<Slot>(&FaceAddRef),
               reinterpret_cast<Slot>(&FaceRelease),        reinterpret_cast<Slot>(&FaceGetTypeInfoCount),
               reinterpret_cast<Slot>(&FaceGetTypeInfo),    reinterpret_cast<Slot>(&FaceGetIDsOfNames),
               reinterpret_cast<Slot>(&FaceInvoke)};
    }
    for (std::size_t g = 0; g < members.size(); ++g)
      t[static_cast<std::size_t>(contract::kMembers[g].object)].push_back(members[g]);
    return t;
  }();
  return tables[static_cast<std::size_t>(kind)];
}

// Takes over inner's reference.
IDispatch* NewDualFace(ObjectKind kind, const std::string& iidText, IDispatch* inner, ObjectId id) {
  IID iid{};
  if (FAILED(IIDFromString(Widen(iidText).c_str(), &iid))) return inner;
  auto* face = new DualFace{MethodTable(kind).data(), iid, inner, 1};
  g_objects[reinterpret_cast<const IUnknown*>(face)] = id;
  return reinterpret_cast<IDispatch*>(face);
}

class ModelDispatch;
// The one COM object of the host object a new model reference names (see IdentityOf): made for
// the first reference, and for a later one the same object, the later reference then released.
// Takes over the reference; the caller owns the returned one.
IDispatch* DispatchFor(ObjectModel& model, ObjectId id);
// An enumerator of the collection a _NewEnum read handed out; takes over that reference.
IUnknown* NewEnumerator(ObjectModel& model, ObjectId collection);
// The live COM object of each host object handed out through a dispatch call.
std::map<ObjectModel::Identity, ModelDispatch*> g_identities;

// The interfaces a client has queried an object for, each a model reference of its own, kept
// until the object goes.
using QueriedInterfaces = std::map<std::string, Microsoft::WRL::ComPtr<IDispatch>>;
template <class Ask>
HRESULT QueryOnce(ObjectModel& model, const std::string& iid, QueriedInterfaces& queried, Ask ask,
                  void** out);

class ModelDispatch final : public IDispatch {
 public:
  ModelDispatch(ObjectModel& model, ObjectId id) : model_(model), id_(id) {
    CountLive(+1);
    g_objects[static_cast<IUnknown*>(this)] = id;
  }
  ~ModelDispatch() {
    g_objects.erase(static_cast<IUnknown*>(this));
    if (identity_) g_identities.erase(*identity_);
  }
  void SetIdentity(const ObjectModel::Identity& identity) {
    identity_ = identity;
    g_identities[identity] = this;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      AddRef();
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    const std::string iid = IidText(riid);
    if (!IsHostInterface(iid)) return E_NOINTERFACE;
    // The model hands out a reference of its own for the query, released on its own.
    return QueryOnce(
        model_, iid, queried_, [&] { return model_.Query(id_, iid); }, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      Checked(model_.Release(id_));
      CountLive(-1);
      queried_.clear();
      delete this;
    }
    return left;
  }

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    const std::optional<ObjectKind> kind = model_.KindOf(id_);
    if (!kind) return RPC_E_DISCONNECTED;
    return DispatchTypeInfo(*kind, info);
  }
  // The member's number is the model's (it traces the look-up and knows which names an object
  // has); the names after it are the method's parameters, numbered by their place, as the type
  // library declares them.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const Reply reply = Checked(model_.LookUp(id_, Narrow(names[0])));
    if (reply.error != host::kOk) return reply.error;
    ids[0] = reply.value.i4;
    if (count == 1) return S_OK;
    const contract::Member* declared = model_.MemberOf(id_, ids[0]);
    std::vector<DISPID> described(count, DISPID_UNKNOWN);
    for (UINT i = 1; declared && i < count; ++i) {
      const std::string name = Narrow(names[i]);
      for (std::size_t p = 0; p < declared->parameters.size(); ++p) {
        const std::string_view parameter = declared->parameters[p].name;
        if (!parameter.empty() && contract::SameIgnoringCase(parameter, name))
          described[i] = static_cast<DISPID>(p);
      }
    }
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
      ids[i] = described[i];
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    // The flags go to the model as the client sent them: it serves a call whose flags include
    // the member's declared kind, as the standard dispatch does. A put by reference alone asks
    // for no kind the host declares (it has no object-valued puts), and is refused there.
    const host::InvokeFlags asked{static_cast<std::uint8_t>(flags & host::InvokeFlags::kAll)};
    const UINT count = params ? params->cArgs : 0;
    const UINT named = params ? params->cNamedArgs : 0;
    if (count > 0 && !params->rgvarg) return E_INVALIDARG;
    if (named > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
    if (named > count) return E_INVALIDARG;  // the named ones are among the arguments
    const contract::Member* declared = model_.MemberOf(id_, member, asked);
    // The arguments in their natural order, each with its place in rgvarg (which holds the last
    // argument first, the named ones before the positional ones).
    std::vector<const VARIANT*> ordered;
    std::vector<UINT> placeOf;
    if (asked.Has(host::InvokeFlags::kPut) && declared && declared->kind == MemberKind::kPut) {
      // A put names its value DISPID_PROPERTYPUT (the member and the kind are checked first).
      if (named != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
      for (UINT i = count; i-- > 0;) {
        ordered.push_back(&params->rgvarg[i]);
        placeOf.push_back(i);
      }
    } else if (named == 0 || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) {
      // A call the model serves or refuses by its flags as they are; a put's named value is no
      // parameter of anything else.
      for (UINT i = count; i-- > named;) {
        ordered.push_back(&params->rgvarg[i]);
        placeOf.push_back(i);
      }
    } else {
      // An object whose document was closed has no members left to name.
      if (!declared) return model_.KindOf(id_) ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
      const HRESULT hr = Arrange(*declared, *params, ordered, placeOf);
      if (FAILED(hr)) return hr;
    }
    std::vector<Value> args;
    args.reserve(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      Value v;
      if (!ordered[i]) {
        v = Value::Missing();
      } else if (FAILED(ArgumentOf(*ordered[i], v))) {
        if (argError) *argError = placeOf[i];
        return DISP_E_TYPEMISMATCH;
      }
      args.push_back(std::move(v));
    }
    const Reply reply = Checked(model_.Invoke(id_, member, asked, args));
    if (reply.error != host::kOk) {
      // COM names the argument in error by its place in DISPPARAMS.
      if (reply.badArgument && argError && *reply.badArgument < placeOf.size()) {
        *argError = placeOf[*reply.badArgument];
      }
      // A failed Invoke hands nothing back under COM: an object the failed reply carries is let go here.
      if (reply.value.type == host::ValueType::kObject) Checked(model_.Release(reply.value.object));
      if (reply.raised) return Raised(reply, exception);
      return reply.error;
    }
    // The values of the arguments passed by reference go back into the caller's variables, in
    // the order the model gives them.
    std::size_t next = 0;
    for (const VARIANT* arg : ordered) {
      if (!arg || !(V_VT(arg) & VT_BYREF)) continue;
      if (next < reply.byRef.size()) {
        const HRESULT hr = host::WriteByRef(reply.byRef[next], *const_cast<VARIANT*>(arg));
        if (FAILED(hr)) return hr;
      }
      ++next;
    }
    if (result) {
      host::ScopedVariant out;
      if (member == DISPID_NEWENUM && reply.value.type == host::ValueType::kObject) {
        V_VT(out.Get()) = VT_UNKNOWN;
        V_UNKNOWN(out.Get()) = NewEnumerator(model_, reply.value.object);
        *result = out.Release();
        return S_OK;
      }
      const HRESULT hr = host::ToVariant(
          reply.value,
          [this](ObjectId object, Microsoft::WRL::ComPtr<IDispatch>& dispatch) -> HRESULT {
            host::Adopt(dispatch, DispatchFor(model_, object));
            return S_OK;
          },
          nullptr, out);
      if (FAILED(hr)) return hr;
      *result = out.Release();
    } else if (reply.value.type == host::ValueType::kObject) {
      Checked(model_.Release(reply.value.object));  // nowhere to hand it
    }
    return S_OK;
  }

  // A call's arguments in the method's order. Named arguments take the places of the parameters
  // they name, the positional ones the first places; a place left empty is an omitted argument
  // where the parameter is optional, and a wrong count where it is not, as the standard dispatch
  // of a type library arranges them (a named argument that names no parameter fills none).
  HRESULT Arrange(const contract::Member& declared, const DISPPARAMS& params,
                  std::vector<const VARIANT*>& ordered, std::vector<UINT>& placeOf) const {
    const UINT count = params.cArgs, named = params.cNamedArgs;
    const UINT parameters = static_cast<UINT>(declared.parameters.size());
    if (count > parameters) return DISP_E_BADPARAMCOUNT;
    const UINT positional = count - named;
    for (UINT p = 0; p < parameters; ++p) {
      const VARIANT* arg = nullptr;
      UINT place = 0;
      for (UINT k = 0; k < named; ++k) {
        if (params.rgdispidNamedArgs[k] == static_cast<DISPID>(p)) {
          arg = &params.rgvarg[k];
          place = k;
          break;
        }
      }
      if (!arg && p < positional) {
        place = count - 1 - p;
        arg = &params.rgvarg[place];
      }
      if (!arg && !declared.parameters[p].optional) return DISP_E_BADPARAMCOUNT;
      ordered.push_back(arg);
      placeOf.push_back(place);
    }
    // Optional parameters left off at the end are not passed at all.
    while (!ordered.empty() && !ordered.back()) {
      ordered.pop_back();
      placeOf.pop_back();
    }
    return S_OK;
  }

 private:
  ObjectModel& model_;
  const ObjectId id_;
  ULONG refs_ = 1;
  QueriedInterfaces queried_;
  std::optional<ObjectModel::Identity> identity_;
};

IDispatch* DispatchFor(ObjectModel& model, ObjectId id) {
  const std::optional<ObjectModel::Identity> identity = model.IdentityOf(id);
  if (identity) {
    const auto it = g_identities.find(*identity);
    if (it != g_identities.end()) {
      Checked(model.Release(id));
      it->second->AddRef();
      return it->second;
    }
  }
  auto* object = new ModelDispatch(model, id);
  if (identity) object->SetIdentity(*identity);
  return object;
}

// The items of a collection for a script's For Each: read through the collection's Count and
// Item, as a client would read them, from the one reference the _NewEnum read handed out (shared
// by the enumerator's clones, released with the last of them).
class Enumerator final : public host::SingleInterfaceObject<IEnumVARIANT> {
 public:
  struct Source {
    Source(ObjectModel& m, ObjectId c) : model(m), collection(c) { CountLive(+1); }
    ~Source() {
      Checked(model.Release(collection));
      CountLive(-1);
    }
    ObjectModel& model;
    const ObjectId collection;
    std::optional<ULONG> count;
  };

  Enumerator(std::shared_ptr<Source> source, ULONG at) : source_(std::move(source)), at_(at) {}

  STDMETHODIMP Next(ULONG wanted, VARIANT* items, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (wanted > 0 && !items) return E_POINTER;
    if (wanted > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    const ULONG count = Count();
    while (got < wanted && at_ < count) {
      const Reply reply = Checked(Model().Invoke(
          source_->collection, contract::member::kItem, host::kReadOrCall,
          std::vector<Value>{Value::I4(static_cast<std::int32_t>(at_ + 1))}));
      if (reply.error != host::kOk || reply.value.type != host::ValueType::kObject) {
        if (reply.value.type == host::ValueType::kObject) Checked(Model().Release(reply.value.object));
        break;
      }
      VariantInit(&items[got]);
      V_VT(&items[got]) = VT_DISPATCH;
      V_DISPATCH(&items[got]) = DispatchFor(Model(), reply.value.object);
      ++got;
      ++at_;
    }
    if (fetched) *fetched = got;
    return got == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG n) override {
    const ULONG count = Count();
    const bool all = n <= count - std::min(at_, count);
    at_ = all ? at_ + n : count;
    return all ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    at_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = new Enumerator(source_, at_);
    return S_OK;
  }

 private:
  ObjectModel& Model() const { return source_->model; }
  // The collection's Count, read once for the enumerator and its clones; none readable is none.
  ULONG Count() {
    if (!source_->count) {
      const std::optional<ObjectKind> kind = Model().KindOf(source_->collection);
      const contract::Member* counted = kind ? contract::MemberByName(*kind, "Count") : nullptr;
      Reply reply;
      if (counted) {
        reply = Checked(Model().Invoke(source_->collection, contract::NumberOf(*counted, contract::kComByNameBase),
                                       host::kReadOrCall, {}));
      }
      std::int32_t n = 0;
      if (counted && reply.error == host::kOk) {
        if (reply.value.type == host::ValueType::kI4) n = reply.value.i4;
        if (reply.value.type == host::ValueType::kI2) n = reply.value.i2;
      }
      source_->count = static_cast<ULONG>(std::max<std::int32_t>(n, 0));
    }
    return *source_->count;
  }

  std::shared_ptr<Source> source_;
  ULONG at_;
};

IUnknown* NewEnumerator(ObjectModel& model, ObjectId collection) {
  return new Enumerator(std::make_shared<Enumerator::Source>(model, collection), 0);
}

template <class Ask>
HRESULT QueryOnce(ObjectModel& model, const std::string& iid, QueriedInterfaces& queried, Ask ask,
                  void** out) {
  // Wine's marshaler asks the server object more than once for the interface of one client
  // query; the client's proxy asks only once per interface. So one model reference per interface.
  auto it = queried.find(iid);
  if (it == queried.end()) {
    const Reply reply = Checked(ask());
    if (reply.error != host::kOk) return reply.error;
    it = queried.emplace(iid, Microsoft::WRL::ComPtr<IDispatch>()).first;
    const ObjectId id = reply.value.object;
    IDispatch* object = new ModelDispatch(model, id);
    // A host interface is the dual interface its type library declares; IDispatch is only that.
    const std::optional<ObjectKind> kind = model.KindOf(id);
    if (kind && iid != contract::kIDispatch) object = NewDualFace(*kind, iid, object, id);
    host::Adopt(it->second, object);
  }
  it->second.CopyTo(reinterpret_cast<IDispatch**>(out));
  return S_OK;
}

// Held by the Running Object Table; not a model object itself.
class RunningObject final : public host::SingleInterfaceObject<IUnknown> {
 public:
  explicit RunningObject(ObjectModel& model) : model_(model) {}

  // IUnknown itself, or IDispatch or a host interface: that connects a client.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || !out) return SingleInterfaceObject::QueryInterface(riid, out);
    *out = nullptr;
    // A script engine asks the object it is handed for IDispatch.
    const std::string iid = IidText(riid);
    if (riid != IID_IDispatch && !IsHostInterface(iid)) return E_NOINTERFACE;
    return QueryOnce(
        model_, iid, queried_, [&] { return model_.ConnectApplication(iid); }, out);
  }

 private:
  ObjectModel& model_;
  QueriedInterfaces queried_;
};

// The host's message filter. While a {"busy": ...} fault holds, an incoming dispatch call is
// rejected here, before it is unmarshaled or executed, as a busy application's filter rejects
// it. The filter sees which object is called, not which member.
//
// Wine 8 (combase, RPC_ExecuteCall) honours SERVERCALL_REJECTED: the caller's call fails with
// RPC_E_CALL_REJECTED. SERVERCALL_RETRYLATER it takes as SERVERCALL_ISHANDLED: it logs the
// FIXME "retry call later not implemented" and executes the call; and it never asks the caller's
// own filter (RetryRejectedCall) either way. So the stand-in answers SERVERCALL_REJECTED, which
// Wine and Windows treat alike.
class BusyFilter final : public host::SingleInterfaceObject<IMessageFilter> {
 public:
  explicit BusyFilter(ObjectModel& model) : model_(model) {}

  STDMETHODIMP_(DWORD) HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO info) override {
    // IDispatch::Invoke in the interface's method table, and a dual interface's members after it.
    constexpr WORD kInvokeMethod = 6;
    if (!info || info->wMethod < kInvokeMethod) return SERVERCALL_ISHANDLED;
    const auto it = g_objects.find(info->pUnk);
    if (it == g_objects.end()) return SERVERCALL_ISHANDLED;
    return model_.RejectWhileBusy(it->second, std::nullopt) ? SERVERCALL_REJECTED : SERVERCALL_ISHANDLED;
  }
  // The host makes no calls of its own.
  STDMETHODIMP_(DWORD) RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
  STDMETHODIMP_(DWORD) MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }

 private:
  ObjectModel& model_;
};

}  // namespace

IUnknown* NewRunningObject(ObjectModel& model, LiveObjectsChanged changed) {
  g_changed = changed;
  return new RunningObject(model);
}

std::size_t LiveObjects() { return g_live; }

IMessageFilter* NewBusyFilter(ObjectModel& model) { return new BusyFilter(model); }

std::string IidText(REFIID iid) {
  wchar_t text[64];
  StringFromGUID2(iid, text, 64);
  std::string out = Narrow(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace quendal::standin
