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

// Where a value passed by reference lives while the call runs: the callee reads and may replace
// it, the caller reads it back after the call (FromVariant of the by-reference VARIANT).
struct ByRefSlot {
  ScopedBstr text;
  double r8 = 0;
  VARIANT_BOOL boolean = VARIANT_FALSE;
};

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
    case VT_R8 | VT_BYREF:
      if (!V_R8REF(&v)) return E_POINTER;
      out = V::R8(*V_R8REF(&v));
      out.byRef = true;
      return S_OK;
    case VT_BOOL | VT_BYREF:
      if (!V_BOOLREF(&v)) return E_POINTER;
      out = V::Bool(*V_BOOLREF(&v) != VARIANT_FALSE);
      out.byRef = true;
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
// interface of an object reference; a null one (Nothing) is a null VT_DISPATCH. A text, a double
// or a boolean passed by reference lives in slot, which must outlive out's use; without one a
// value by reference goes by value.
template <class ObjectT, class ToDispatch>
HRESULT ToVariant(const BasicValue<ObjectT>& v, ToDispatch toDispatch, ByRefSlot* slot, ScopedVariant& out) {
  switch (v.type) {
    case ValueType::kEmpty:
      out.Reset();
      return S_OK;
    case ValueType::kNull:
      out.SetNull();
      return S_OK;
    case ValueType::kBool:
      if (v.byRef && slot) {
        slot->boolean = v.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        VARIANT* raw = out.Receive();
        V_VT(raw) = VT_BOOL | VT_BYREF;
        V_BOOLREF(raw) = &slot->boolean;
        return S_OK;
      }
      out.Set(v.boolean);
      return S_OK;
    case ValueType::kI2:
      out.Set(v.i2);
      return S_OK;
    case ValueType::kI4:
      out.Set(v.i4);
      return S_OK;
    case ValueType::kR8:
      if (v.byRef && slot) {
        slot->r8 = v.r8;
        VARIANT* raw = out.Receive();
        V_VT(raw) = VT_R8 | VT_BYREF;
        V_R8REF(raw) = &slot->r8;
        return S_OK;
      }
      out.Set(v.r8);
      return S_OK;
    case ValueType::kBstr:
      if (v.byRef && slot) {
        slot->text.Reset(ScopedBstr(Widen(v.text)).Release());
        out.SetTextRef(slot->text.InOut());
      } else {
        out.Set(std::wstring_view(Widen(v.text)));
      }
      return S_OK;
    case ValueType::kObject: {
      Microsoft::WRL::ComPtr<IDispatch> dispatch;
      if (v.object == ObjectT{}) {
        out.Set(static_cast<IDispatch*>(nullptr));
        return S_OK;
      }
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

// Puts v into the caller's variable that target refers to (a by-reference VARIANT of a call the
// server answers), converted to the variable's type; a VARIANT by reference takes v as it is.
// Objects are not written back. A target that is no reference is left alone.
template <class ObjectT>
HRESULT WriteByRef(const BasicValue<ObjectT>& v, VARIANT& target) {
  if (!(V_VT(&target) & VT_BYREF)) return S_OK;
  if (v.type == ValueType::kObject) return DISP_E_TYPEMISMATCH;
  ScopedVariant value;
  const auto noObjects = [](const ObjectT&, Microsoft::WRL::ComPtr<IDispatch>&) -> HRESULT {
    return DISP_E_TYPEMISMATCH;
  };
  BasicValue<ObjectT> plain = v;
  plain.byRef = false;
  HRESULT hr = ToVariant(plain, noObjects, nullptr, value);
  if (FAILED(hr)) return hr;
  const VARTYPE type = static_cast<VARTYPE>(V_VT(&target) & ~VT_BYREF);
  if (type == VT_VARIANT) {
    VARIANT* inner = V_VARIANTREF(&target);
    if (!inner) return E_POINTER;
    VariantClear(inner);
    *inner = value.Release();
    return S_OK;
  }
  if (V_VT(value.Get()) != type && FAILED(hr = VariantChangeType(value.Get(), value.Get(), 0, type))) return hr;
  if (!V_BYREF(&target)) return E_POINTER;
  switch (type) {
    case VT_R8:
      *V_R8REF(&target) = V_R8(value.Get());
      return S_OK;
    case VT_BOOL:
      *V_BOOLREF(&target) = V_BOOL(value.Get());
      return S_OK;
    case VT_I4:
      *V_I4REF(&target) = V_I4(value.Get());
      return S_OK;
    case VT_I2:
      *V_I2REF(&target) = V_I2(value.Get());
      return S_OK;
    case VT_BSTR:
      SysFreeString(*V_BSTRREF(&target));
      *V_BSTRREF(&target) = V_BSTR(value.Get());
      V_VT(value.Get()) = VT_EMPTY;  // handed over
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace quendal::host
