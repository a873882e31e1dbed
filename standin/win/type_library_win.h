// The stand-in's own type library: each host interface with the names of its members, their
// parameters (names, types, which are optional) and results, as an automation server describes
// itself to late-bound clients. Written at --register time; the COM face answers GetTypeInfo and
// the parameter names of GetIDsOfNames from the registered copy.
#pragma once

#include <oaidl.h>

#include <string>
#include <string_view>

#include "standin/contract.h"

namespace quendal::standin {

// {BF69A96F-7004-4A99-9177-3A3EB0CF8AC8}, version 1.0.
inline constexpr GUID kTypeLibId = {
    0xBF69A96F, 0x7004, 0x4A99, {0x91, 0x77, 0x3A, 0x3E, 0xB0, 0xCF, 0x8A, 0xC8}};

// A parameter's declared type as a VARIANT type.
constexpr VARTYPE ParameterType(contract::ParamType type) {
  switch (type) {
    case contract::ParamType::kBool:
      return VT_BOOL;
    case contract::ParamType::kI4:
      return VT_I4;
    case contract::ParamType::kR8:
      return VT_R8;
    case contract::ParamType::kBstr:
      return VT_BSTR;
    case contract::ParamType::kR8Ref:
      return VT_R8 | VT_BYREF;
    case contract::ParamType::kBoolRef:
      return VT_BOOL | VT_BYREF;
    case contract::ParamType::kVariant:
      break;
  }
  return VT_VARIANT;
}

// What a member hands back (VT_EMPTY: nothing), as its interface declares the result: the
// contract says what each one answers, the table of members only how it is called. The type
// library and the interfaces' method tables both follow it.
constexpr VARTYPE ResultOf(const contract::Member& m) {
  const std::string_view name = m.name;
  if (m.kind == MemberKind::kPut) return VT_EMPTY;
  if (m.kind == MemberKind::kCall) return m.item || name == "Open" ? VT_DISPATCH : VT_EMPTY;
  if (name == "Count" || name == "Type") return VT_I4;
  if (name == "Visible") return VT_BOOL;
  if (name == "_NewEnum") return VT_UNKNOWN;
  if (name == "Value") return VT_VARIANT;
  if (name == "Visible") return VT_BOOL;
  if (name == "Name" || name == "FullName" || name == "StatusBar" || name == "Path" ||
      name == "OccurrenceFileName")
    return VT_BSTR;
  return VT_DISPATCH;
}

// Sets error to "STEP failed: 0x..." and returns false, for a step of the registration.
bool StepFailed(const char* step, HRESULT hr, std::string& error);

// Writes the type library to tlbPath. On failure error says which step failed and its HRESULT.
bool WriteTypeLibrary(const std::wstring& tlbPath, std::string& error);

// The dispatch description of kind's interface from the registered type library.
// The caller owns the returned reference.
HRESULT DispatchTypeInfo(ObjectKind kind, ITypeInfo** out);

}  // namespace quendal::standin
