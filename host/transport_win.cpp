// The COM transport: host objects are IDispatch interfaces of the running CAD application,
// called late-bound by member number. UTF-8 inside, UTF-16 BSTRs on the wire.
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <vector>

#include "host/com_scoped.h"
#include "host/dispatch.h"
#include "host/transport.h"
#include "platform/wide_text_win.h"

namespace quendal::host {
namespace {

using Microsoft::WRL::ComPtr;

HostRef WrapDispatch(ComPtr<IDispatch> dispatch);

// Turns a result of the host into a Value; an interface in it becomes a HostRef of its own.
HResult FromVariant(VARIANT& v, Value& out) {
  switch (V_VT(&v)) {
    case VT_EMPTY:
      out = Value::Empty();
      return kOk;
    case VT_NULL:
      out = Value::Null();
      return kOk;
    case VT_BOOL:
      out = Value::Bool(V_BOOL(&v) != VARIANT_FALSE);
      return kOk;
    case VT_I2:
      out = Value::I2(V_I2(&v));
      return kOk;
    case VT_I4:
      out = Value::I4(V_I4(&v));
      return kOk;
    case VT_R8:
      out = Value::R8(V_R8(&v));
      return kOk;
    case VT_BSTR:
      out = Value::Text(Narrow({V_BSTR(&v) ? V_BSTR(&v) : L"", SysStringLen(V_BSTR(&v))}));
      return kOk;
    case VT_DISPATCH:
      out = Value::Object(V_DISPATCH(&v) ? WrapDispatch(ComPtr<IDispatch>(V_DISPATCH(&v))) : nullptr);
      return kOk;
    case VT_UNKNOWN: {
      ComPtr<IDispatch> dispatch;
      HRESULT hr = V_UNKNOWN(&v) ? V_UNKNOWN(&v)->QueryInterface(IID_PPV_ARGS(&dispatch)) : E_POINTER;
      if (FAILED(hr)) return hr;
      out = Value::Object(WrapDispatch(std::move(dispatch)));
      return kOk;
    }
    default:
      break;
  }
  // Anything else the host may hand back: whole numbers as 32-bit, the rest as a double.
  ScopedVariant converted;
  if (SUCCEEDED(VariantChangeType(converted.Get(), &v, 0, VT_I4)) && V_VT(&v) != VT_R4 &&
      V_VT(&v) != VT_DATE && V_VT(&v) != VT_CY && V_VT(&v) != VT_DECIMAL) {
    out = Value::I4(V_I4(converted.Get()));
    return kOk;
  }
  HRESULT hr = VariantChangeType(converted.Receive(), &v, 0, VT_R8);
  if (FAILED(hr)) return hr;
  out = Value::R8(V_R8(converted.Get()));
  return kOk;
}

class ComObject final : public HostObject {
 public:
  explicit ComObject(ComPtr<IDispatch> dispatch) : dispatch_(std::move(dispatch)) {}

  IDispatch* dispatch() const { return dispatch_.Get(); }

  HResult Invoke(DispId member, InvokeKind kind, std::span<const Value> args, Value& result) override {
    result = Value::Empty();
    ScopedVariant out;
    HRESULT hr = Call(member, kind, args, kind == InvokeKind::kPut ? nullptr : out.Get());
    if (FAILED(hr)) return hr;
    return kind == InvokeKind::kPut ? kOk : FromVariant(*out.Get(), result);
  }

  HResult GetAsText(DispId member, std::string& text) override {
    ScopedVariant value;
    HRESULT hr = Call(member, InvokeKind::kGet, {}, value.Get());
    if (FAILED(hr)) return hr;
    ScopedVariant converted;
    hr = VariantChangeTypeEx(converted.Get(), value.Get(), LOCALE_USER_DEFAULT, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    BSTR b = V_BSTR(converted.Get());
    text = Narrow({b ? b : L"", SysStringLen(b)});
    return kOk;
  }

  HResult GetIdOfName(const std::string& name, DispId& id) override {
    std::wstring wide = Widen(name);
    LPOLESTR names[] = {wide.data()};
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return hr;
    id = dispid;
    return kOk;
  }

  HResult Query(const std::string& iid, HostRef& out) override {
    out.reset();
    IID id;
    std::wstring wide = Widen(iid);
    HRESULT hr = IIDFromString(wide.c_str(), &id);
    if (FAILED(hr)) return hr;
    // Every listed interface derives from IDispatch, so what the query hands out is called as one.
    ComPtr<IDispatch> dispatch;
    hr = dispatch_->QueryInterface(id, reinterpret_cast<void**>(dispatch.GetAddressOf()));
    if (FAILED(hr)) return hr;
    if (!dispatch) return kNoInterface;
    out = WrapDispatch(std::move(dispatch));
    return kOk;
  }

 private:
  HRESULT Call(DispId member, InvokeKind kind, std::span<const Value> args, VARIANT* result) {
    // DISPPARAMS wants the last argument first.
    const size_t count = args.size();
    std::vector<ScopedVariant> wire(count);
    std::vector<ScopedBstr> byRefTexts(count);
    for (size_t i = 0; i < count; ++i) {
      const Value& a = args[i];
      VARIANT* v = wire[count - 1 - i].Get();
      switch (a.type) {
        case ValueType::kEmpty:
          break;
        case ValueType::kNull:
          V_VT(v) = VT_NULL;
          break;
        case ValueType::kBool:
          V_VT(v) = VT_BOOL;
          V_BOOL(v) = a.boolean ? VARIANT_TRUE : VARIANT_FALSE;
          break;
        case ValueType::kI2:
          V_VT(v) = VT_I2;
          V_I2(v) = a.i2;
          break;
        case ValueType::kI4:
          V_VT(v) = VT_I4;
          V_I4(v) = a.i4;
          break;
        case ValueType::kR8:
          V_VT(v) = VT_R8;
          V_R8(v) = a.r8;
          break;
        case ValueType::kBstr:
          if (a.byRef) {
            // The callee may replace the text; the owner frees whatever is left in the slot.
            byRefTexts[i].Reset(SysAllocString(Widen(a.text).c_str()));
            V_VT(v) = VT_BSTR | VT_BYREF;
            V_BSTRREF(v) = byRefTexts[i].InOut();
          } else {
            std::wstring wide = Widen(a.text);
            V_VT(v) = VT_BSTR;
            V_BSTR(v) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
          }
          break;
        case ValueType::kObject: {
          auto* object = dynamic_cast<ComObject*>(a.object.get());
          if (!object) return E_INVALIDARG;
          V_VT(v) = VT_DISPATCH;
          V_DISPATCH(v) = object->dispatch();
          V_DISPATCH(v)->AddRef();
          break;
        }
        case ValueType::kMissing:
          V_VT(v) = VT_ERROR;
          V_ERROR(v) = DISP_E_PARAMNOTFOUND;
          break;
      }
    }
    std::vector<VARIANTARG> raw(count);
    for (size_t i = 0; i < count; ++i) raw[i] = *wire[i].Get();

    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = count ? raw.data() : nullptr;
    params.cArgs = static_cast<UINT>(count);
    if (kind == InvokeKind::kPut) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    UINT argError = 0;
    HRESULT hr = dispatch_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(kind), &params,
                                   result, &exception, &argError);
    // The host's exception texts are not used, but they are ours to free.
    ScopedBstr source, description, helpFile;
    source.Reset(exception.bstrSource);
    description.Reset(exception.bstrDescription);
    helpFile.Reset(exception.bstrHelpFile);
    return hr;
  }

  ComPtr<IDispatch> dispatch_;
};

HostRef WrapDispatch(ComPtr<IDispatch> dispatch) { return std::make_shared<ComObject>(std::move(dispatch)); }

}  // namespace

HResult ConnectRunningObject(const std::string& progId, const std::string& iid, HostRef& out) {
  out.reset();
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(Widen(progId).c_str(), &clsid);
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> running;
  hr = GetActiveObject(clsid, nullptr, &running);
  if (FAILED(hr)) return hr;
  if (!running) return kUnavailable;
  IID id;
  hr = IIDFromString(Widen(iid).c_str(), &id);
  if (FAILED(hr)) return hr;
  ComPtr<IDispatch> dispatch;
  hr = running->QueryInterface(id, reinterpret_cast<void**>(dispatch.GetAddressOf()));
  if (FAILED(hr)) return hr;
  if (!dispatch) return kNoInterface;
  out = WrapDispatch(std::move(dispatch));
  return kOk;
}

namespace {
bool g_comInitialized = false;
}  // namespace

TransportSession::TransportSession() {
  g_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

TransportSession::~TransportSession() {
  if (g_comInitialized) CoUninitialize();
  g_comInitialized = false;
}

}  // namespace quendal::host
