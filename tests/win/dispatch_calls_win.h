// Late-bound calls as a client makes them, for the Windows tests that send the same call to a
// server nobody here wrote and to the stand-in's COM face: a call laid out in DISPPARAMS, an
// object read from a member, an object made from its ProgID, a member's id by its name.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

#include "host/com_scoped.h"

namespace quendal::testing {

// A named argument: the id of the parameter it stands for, and its value.
struct Named {
  DISPID id;
  VARIANT value;
};

// What a call returns, and the place in DISPPARAMS of the argument the server blames for a
// refusal (left at 99 where it names none).
struct CallAnswer {
  HRESULT hr;
  UINT argError;
};

// Invoke as a client lays it out: named arguments first, then the positional ones last first.
// The arguments are the call's and are cleared after it; result, if given, receives the value.
inline CallAnswer Call(IDispatch* object, DISPID member, WORD flags, std::vector<VARIANT> positional,
                       std::vector<Named> named = {}, VARIANT* result = nullptr) {
  std::vector<VARIANT> args;
  std::vector<DISPID> ids;
  for (const Named& n : named) {
    args.push_back(n.value);
    ids.push_back(n.id);
  }
  for (auto it = positional.rbegin(); it != positional.rend(); ++it) args.push_back(*it);
  DISPPARAMS params{args.empty() ? nullptr : args.data(), ids.empty() ? nullptr : ids.data(),
                    static_cast<UINT>(args.size()), static_cast<UINT>(ids.size())};
  host::ScopedVariant ignored;
  EXCEPINFO exception{};
  UINT argError = 99;
  const HRESULT hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                    result ? result : ignored.Get(), &exception, &argError);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  for (VARIANT& v : args) VariantClear(&v);
  return {hr, argError};
}

// The object a member reads (a method or a property, with its positional arguments); empty when
// the call fails or answers something else.
inline Microsoft::WRL::ComPtr<IDispatch> Object(IDispatch* from, DISPID member, std::vector<VARIANT> args = {}) {
  host::ScopedVariant result;
  Microsoft::WRL::ComPtr<IDispatch> out;
  if (SUCCEEDED(Call(from, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), {}, result.Get()).hr) &&
      V_VT(result.Get()) == VT_DISPATCH) {
    out = V_DISPATCH(result.Get());
  }
  return out;
}

// A fresh in-process object of progId; empty when there is none.
inline Microsoft::WRL::ComPtr<IDispatch> Create(const wchar_t* progId) {
  CLSID clsid;
  Microsoft::WRL::ComPtr<IDispatch> out;
  if (SUCCEEDED(CLSIDFromProgID(progId, &clsid))) {
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&out));
  }
  return out;
}

// The id of a member by its name; DISPID_UNKNOWN when the object has none of that name.
inline DISPID IdOf(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

}  // namespace quendal::testing
