// Owners for the COM resources that are not interfaces (those are Microsoft::WRL::ComPtr):
// a BSTR, a VARIANT and the thread's COM initialisation, given back on every path out of a scope.
#pragma once

#include <objbase.h>
#include <oaidl.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quendal::host {

class ScopedBstr {
 public:
  ScopedBstr() = default;
  explicit ScopedBstr(std::wstring_view text)
      : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~ScopedBstr() { SysFreeString(bstr_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  BSTR Get() const { return bstr_; }
  // For an out parameter: frees what is held and hands out the slot.
  BSTR* Receive() {
    Reset();
    return &bstr_;
  }
  // For an in-out parameter: the callee may free and replace what is held.
  BSTR* InOut() { return &bstr_; }
  void Reset(BSTR b = nullptr) {
    if (b != bstr_) SysFreeString(bstr_);
    bstr_ = b;
  }
  BSTR Release() {
    BSTR b = bstr_;
    bstr_ = nullptr;
    return b;
  }
  std::wstring_view View() const { return {bstr_ ? bstr_ : L"", bstr_ ? SysStringLen(bstr_) : 0u}; }

 private:
  BSTR bstr_ = nullptr;
};

class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&var_); }
  ~ScopedVariant() { VariantClear(&var_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  const VARIANT* Get() const { return &var_; }
  VARIANT* Get() { return &var_; }
  // For an out parameter: clears what is held and hands out the slot.
  VARIANT* Receive() {
    Reset();
    return &var_;
  }
  void Reset() {
    VariantClear(&var_);
    VariantInit(&var_);
  }
  // Hands the value over to the caller (an out parameter of a COM method); this one is empty after.
  VARIANT Release() {
    VARIANT v = var_;
    VariantInit(&var_);
    return v;
  }
  VARTYPE type() const { return V_VT(&var_); }

  // Typed setters: each frees what was held first.
  void Set(bool b) {
    Reset();
    V_VT(&var_) = VT_BOOL;
    V_BOOL(&var_) = b ? VARIANT_TRUE : VARIANT_FALSE;
  }
  void Set(std::int16_t n) {
    Reset();
    V_VT(&var_) = VT_I2;
    V_I2(&var_) = n;
  }
  void Set(std::int32_t n) {
    Reset();
    V_VT(&var_) = VT_I4;
    V_I4(&var_) = n;
  }
  void Set(double d) {
    Reset();
    V_VT(&var_) = VT_R8;
    V_R8(&var_) = d;
  }
  // A copy of text as a BSTR of its own.
  void Set(std::wstring_view text) {
    Reset();
    V_VT(&var_) = VT_BSTR;
    V_BSTR(&var_) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  // Takes a reference of its own to dispatch.
  void Set(IDispatch* dispatch) {
    Reset();
    V_VT(&var_) = VT_DISPATCH;
    V_DISPATCH(&var_) = dispatch;
    if (dispatch) dispatch->AddRef();
  }
  // A text passed by reference: slot stays owned by the caller (the callee may replace its text).
  void SetTextRef(BSTR* slot) {
    Reset();
    V_VT(&var_) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&var_) = slot;
  }
  void SetNull() {
    Reset();
    V_VT(&var_) = VT_NULL;
  }
  // An omitted optional argument.
  void SetMissing() {
    Reset();
    V_VT(&var_) = VT_ERROR;
    V_ERROR(&var_) = DISP_E_PARAMNOTFOUND;
  }

 private:
  VARIANT var_;
};

// Hands the reference `object` holds over to `owner`, without counting another. (MinGW's
// ComPtr::Attach adds a reference of its own, unlike Microsoft's, so a new object attached that
// way never goes away.)
template <class T>
void Adopt(Microsoft::WRL::ComPtr<T>& owner, T* object) {
  *owner.ReleaseAndGetAddressOf() = object;
}

// The IUnknown part of a small COM object of our own offering one interface: counted, and
// deleted with the last reference. The caller owns the reference new gives it.
template <class Interface>
class SingleInterfaceObject : public Interface {
 public:
  virtual ~SingleInterfaceObject() = default;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != __uuidof(Interface)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ULONG refs_ = 1;
};

// COM for the calling thread while the object lives, in a single-threaded apartment unless told
// otherwise. Undone only when it succeeded (also when COM was already initialised on the thread).
class ScopedComInitializer {
 public:
  explicit ScopedComInitializer(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
  ~ScopedComInitializer() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ScopedComInitializer(const ScopedComInitializer&) = delete;
  ScopedComInitializer& operator=(const ScopedComInitializer&) = delete;

  bool Succeeded() const { return SUCCEEDED(hr_); }
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace quendal::host
