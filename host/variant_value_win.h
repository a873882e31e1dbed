// The one conversion between a VARIANT and a dispatch value, for both COM sides: the program's
// transport (host/transport_win.cpp) and the stand-in's COM face. Each side names host objects
// its own way, so it says how an interface becomes one of its object references and back.
#pragma once

#include <oaidl.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include "host/com_scoped.h"
#include "host/value.h"
#include "platform/wide_text_win.h"

namespace quendal::host {

// What becomes of a VARIANT type the value type has no place for.
enum class OtherVariantTypes {
  kRefuse,   // DISP_E_TYPEMISMATCH: a server takes only the argument types it declares
  kConvert,  // whole numbers as a 32-bit integer, anything else numeric as a double
};

inline std::string TextOf(BSTR b) { return Narrow({b ? b : L"", b ? SysStringLen(b) : 0u}); }

// Reads v into out. toObject(IDispatch*, ObjectT&) -> HRESULT makes an object reference of an
// interface (never null); it decides whether objects are taken at all.
template <class ObjectT, class ToObject>
HRESULT FromVariant(const VARIANT& v, OtherVariantTypes other, ToObject toObject, BasicValue<ObjectT>& out) {
  using V = BasicValue<ObjectT>;
  switch (V_VT(&v)) {
    case VT_EMPTY:
      out = V::Empty();
      return S_OK;
    case VT_NULL:
      out = V::Null();
      return S_OK;
    case VT_BOOL:
      out = V::Bool(V_BOOL(&v) != VARIANT_FALSE);
      return S_OK;
    case VT_I2:
      out = V::I2(V_I2(&v));
      return S_OK;
    case VT_I4:
      out = V::I4(V_I4(&v));
      return S_OK;
    case VT_R8:
      out = V::R8(V_R8(&v));
      return S_OK;
    case VT_BSTR:
      out = V::Text(TextOf(V_BSTR(&v)));
      return S_OK;
    case VT_BSTR | VT_BYREF:
      out = V::TextByRef(TextOf(V_BSTRREF(&v) ? *V_BSTRREF(&v) : nullptr));
      return S_OK;
    case VT_ERROR:
      if (V_ERROR(&v) != DISP_E_PARAMNOTFOUND) break;
      out = V::Missing();
      return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      Microsoft::WRL::ComPtr<IDispatch> dispatch;
      IUnknown* unknown = V_VT(&v) == VT_DISPATCH ? V_DISPATCH(&v) : V_UNKNOWN(&v);
      if (!unknown && V_VT(&v) == VT_DISPATCH) {
        out = V::Object(ObjectT{});
        return S_OK;
      }
      if (!unknown) return E_POINTER;
      HRESULT hr = unknown->QueryInterface(IID_PPV_ARGS(&dispatch));
      if (FAILED(hr)) return hr;
      ObjectT object{};
      hr = toObject(dispatch.Get(), object);
      if (FAILED(hr)) return hr;
      out = V::Object(std::move(object));
      return S_OK;
    }
    default:
      break;
  }
  if (other == OtherVariantTypes::kRefuse) return DISP_E_TYPEMISMATCH;
  // Anything else a host may hand back: whole numbers as 32-bit, the rest as a double.
  ScopedVariant converted;
  VARIANT* source = const_cast<VARIANT*>(&v);  // only read: VariantChangeType predates const
  const VARTYPE t = V_VT(&v);
  if (t != VT_R4 && t != VT_DATE && t != VT_CY && t != VT_DECIMAL &&
      SUCCEEDED(VariantChangeType(converted.Get(), source, 0, VT_I4))) {
    out = V::I4(V_I4(converted.Get()));
    return S_OK;
  }
  HRESULT hr = VariantChangeType(converted.Receive(), source, 0, VT_R8);
  if (FAILED(hr)) return hr;
  out = V::R8(V_R8(converted.Get()));
  return S_OK;
}

// Writes v into out. toDispatch(const ObjectT&, ComPtr<IDispatch>&) -> HRESULT gives the
// interface of an object reference. A text passed by reference lives in byRefText, which must
// outlive out's use; without one a by-reference text goes by value.
template <class ObjectT, class ToDispatch>
HRESULT ToVariant(const BasicValue<ObjectT>& v, ToDispatch toDispatch, ScopedBstr* byRefText, ScopedVariant& out) {
  switch (v.type) {
    case ValueType::kEmpty:
      out.Reset();
      return S_OK;
    case ValueType::kNull:
      out.SetNull();
      return S_OK;
    case ValueType::kBool:
      out.Set(v.boolean);
      return S_OK;
    case ValueType::kI2:
      out.Set(v.i2);
      return S_OK;
    case ValueType::kI4:
      out.Set(v.i4);
      return S_OK;
    case ValueType::kR8:
      out.Set(v.r8);
      return S_OK;
    case ValueType::kBstr:
      if (v.byRef && byRefText) {
        byRefText->Reset(ScopedBstr(Widen(v.text)).Release());
        out.SetTextRef(byRefText->InOut());
      } else {
        out.Set(std::wstring_view(Widen(v.text)));
      }
      return S_OK;
    case ValueType::kObject: {
      Microsoft::WRL::ComPtr<IDispatch> dispatch;
      HRESULT hr = toDispatch(v.object, dispatch);
      if (FAILED(hr)) return hr;
      out.Set(dispatch.Get());
      return S_OK;
    }
    case ValueType::kMissing:
      out.SetMissing();
      return S_OK;
  }
  return E_INVALIDARG;
}

}  // namespace quendal::host
