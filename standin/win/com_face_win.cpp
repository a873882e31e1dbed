#include "standin/win/com_face_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <cwctype>
#include <map>
#include <vector>

#include "platform/wide_text_win.h"

namespace quendal::standin {
namespace {

using host::HResult;
using host::ValueType;
using host::wire::ObjectId;
using host::wire::Value;

// Only these are passed on to the model; the COM runtime asks for many interfaces of its own
// while marshaling (IMarshal, IStdMarshalInfo, ...), which are none of the host's business.
constexpr const char* kHostInterfaces[] = {
    "{DED89DB0-45B6-11CE-B307-0800363A1E02}", "{290D47B0-F718-11CD-8B57-080036181E02}",
    "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}", "{AED8FE5F-3129-11D1-BC83-0800360E1E02}",
    "{AED8FE61-3129-11D1-BC83-0800360E1E02}", "{AED8FE63-3129-11D1-BC83-0800360E1E02}",
    "{76118C70-FC09-11CD-8B57-080036181E02}", "{E68F7241-C6A7-11CE-A434-0800367E0502}",
    "{45BAE7F1-B014-11D0-98E4-08003616CE02}", "{A71C54F3-F998-11D2-BEE5-080036B4D502}",
};

bool IsHostInterface(const std::string& iid) {
  for (const char* known : kHostInterfaces) {
    if (iid == known) return true;
  }
  return false;
}

std::size_t g_live = 0;
LiveObjectsChanged g_changed = nullptr;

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

class ModelDispatch;
// The interfaces a client has queried an object for, each a model reference of its own, kept
// until the object goes.
using QueriedInterfaces = std::map<std::string, Microsoft::WRL::ComPtr<IDispatch>>;
template <class Ask>
HRESULT QueryOnce(ObjectModel& model, const std::string& iid, QueriedInterfaces& queried, Ask ask,
                  void** out);

class ModelDispatch final : public IDispatch {
 public:
  ModelDispatch(ObjectModel& model, ObjectId id) : model_(model), id_(id) { CountLive(+1); }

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
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    const Reply reply = Checked(model_.LookUp(id_, Narrow(names[0])));
    ids[0] = reply.error == host::kOk ? reply.value.i4 : DISPID_UNKNOWN;
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return reply.error;
  }

  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT* argError) override {
    const host::InvokeKind kind = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
                                      ? host::InvokeKind::kPut
                                  : (flags & DISPATCH_METHOD) ? host::InvokeKind::kCall
                                                              : host::InvokeKind::kGet;
    std::vector<Value> args;
    const UINT count = params ? params->cArgs : 0;
    args.reserve(count);
    // DISPPARAMS holds the last argument first.
    for (UINT i = count; i-- > 0;) {
      Value v;
      if (!FromVariant(params->rgvarg[i], v)) {
        if (argError) *argError = i;
        return DISP_E_TYPEMISMATCH;
      }
      args.push_back(std::move(v));
    }
    const Reply reply = Checked(model_.Invoke(id_, member, kind, args));
    if (reply.error != host::kOk) {
      // A failed Invoke hands nothing back under COM: an object the failed reply carries is let go here.
      if (reply.value.type == ValueType::kObject) Checked(model_.Release(reply.value.object));
      return reply.error;
    }
    if (result) ToVariant(reply.value, *result);
    return S_OK;
  }

 private:
  static bool FromVariant(const VARIANT& v, Value& out) {
    switch (V_VT(&v)) {
      case VT_EMPTY:
        out = Value::Empty();
        return true;
      case VT_NULL:
        out = Value::Null();
        return true;
      case VT_BOOL:
        out = Value::Bool(V_BOOL(&v) != VARIANT_FALSE);
        return true;
      case VT_I2:
        out = Value::I2(V_I2(&v));
        return true;
      case VT_I4:
        out = Value::I4(V_I4(&v));
        return true;
      case VT_R8:
        out = Value::R8(V_R8(&v));
        return true;
      case VT_BSTR:
        out = Value::Text(Narrow({V_BSTR(&v) ? V_BSTR(&v) : L"", SysStringLen(V_BSTR(&v))}));
        return true;
      case VT_BSTR | VT_BYREF: {
        BSTR b = V_BSTRREF(&v) ? *V_BSTRREF(&v) : nullptr;
        out = Value::Text(Narrow({b ? b : L"", SysStringLen(b)}));
        out.byRef = true;
        return true;
      }
      case VT_ERROR:
        if (V_ERROR(&v) != DISP_E_PARAMNOTFOUND) return false;
        out = Value::Missing();
        return true;
      default:
        return false;
    }
  }

  void ToVariant(const Value& v, VARIANT& out) {
    VariantInit(&out);
    switch (v.type) {
      case ValueType::kEmpty:
      case ValueType::kMissing:
        break;
      case ValueType::kNull:
        V_VT(&out) = VT_NULL;
        break;
      case ValueType::kBool:
        V_VT(&out) = VT_BOOL;
        V_BOOL(&out) = v.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case ValueType::kI2:
        V_VT(&out) = VT_I2;
        V_I2(&out) = v.i2;
        break;
      case ValueType::kI4:
        V_VT(&out) = VT_I4;
        V_I4(&out) = v.i4;
        break;
      case ValueType::kR8:
        V_VT(&out) = VT_R8;
        V_R8(&out) = v.r8;
        break;
      case ValueType::kBstr: {
        const std::wstring wide = Widen(v.text);
        V_VT(&out) = VT_BSTR;
        V_BSTR(&out) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        break;
      }
      case ValueType::kObject:
        V_VT(&out) = VT_DISPATCH;
        V_DISPATCH(&out) = new ModelDispatch(model_, v.object);
        break;
    }
  }

  ObjectModel& model_;
  const ObjectId id_;
  ULONG refs_ = 1;
  QueriedInterfaces queried_;
};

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
    it->second.Attach(new ModelDispatch(model, reply.value.object));
  }
  it->second.CopyTo(reinterpret_cast<IDispatch**>(out));
  return S_OK;
}

// Held by the Running Object Table; not a model object itself.
class RunningObject final : public IUnknown {
 public:
  explicit RunningObject(ObjectModel& model) : model_(model) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown) {
      AddRef();
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    const std::string iid = IidText(riid);
    if (!IsHostInterface(iid)) return E_NOINTERFACE;
    return QueryOnce(
        model_, iid, queried_, [&] { return model_.ConnectApplication(iid); }, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ObjectModel& model_;
  ULONG refs_ = 1;
  QueriedInterfaces queried_;
};

}  // namespace

IUnknown* NewRunningObject(ObjectModel& model, LiveObjectsChanged changed) {
  g_changed = changed;
  return new RunningObject(model);
}

std::size_t LiveObjects() { return g_live; }

std::string IidText(REFIID iid) {
  wchar_t text[64];
  StringFromGUID2(iid, text, 64);
  std::string out = Narrow(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace quendal::standin
