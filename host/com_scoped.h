// Owners for the COM resources that are not interfaces (those are Microsoft::WRL::ComPtr):
// a BSTR and a VARIANT, freed on every path out of a scope.
#pragma once

#include <oaidl.h>
#include <oleauto.h>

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
  VARTYPE type() const { return V_VT(&var_); }

 private:
  VARIANT var_;
};

}  // namespace quendal::host
