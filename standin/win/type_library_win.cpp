#include "standin/win/type_library_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/wide_text_win.h"

namespace quendal::standin {
namespace {

using Microsoft::WRL::ComPtr;

// The type names of the interfaces, in the order of ObjectKind (their ids are the contract's).
constexpr const wchar_t* kInterfaceNames[kObjectKinds] = {
    L"StandinApplication", L"StandinDocuments",         L"StandinDocument",    L"StandinPropertySets",
    L"StandinPropertySet", L"StandinProperty",          L"StandinWindows",     L"StandinWindow",
    L"StandinView",        L"StandinCoordinateSystems", L"StandinOccurrences", L"StandinOccurrence",
    L"StandinModels",      L"StandinFlatPatternModels",
};

// Each member as a dual interface declares it: an HRESULT, the parameters in order, and the
// result as the last, [out, retval] parameter. A collection's Item is declared a method, as
// scenarios have it unless they say otherwise.
HRESULT AddMember(ICreateTypeInfo* info, UINT index, const contract::Member& m) {
  const VARTYPE result = ResultOf(m);
  const bool hasResult = result != VT_EMPTY;
  std::vector<ELEMDESC> params(m.parameters.size() + (hasResult ? 1 : 0));
  TYPEDESC resultType{};
  resultType.vt = result;
  // An out-parameter is a pointer to its type, [in, out].
  std::vector<TYPEDESC> pointed(m.parameters.size());
  for (std::size_t i = 0; i < m.parameters.size(); ++i) {
    const VARTYPE type = ParameterType(m.parameters[i].type);
    USHORT flags = static_cast<USHORT>(PARAMFLAG_FIN | (m.parameters[i].optional ? PARAMFLAG_FOPT : 0));
    if (type & VT_BYREF) {
      pointed[i].vt = static_cast<VARTYPE>(type & ~VT_BYREF);
      params[i].tdesc.vt = VT_PTR;
      params[i].tdesc.lptdesc = &pointed[i];
      flags |= PARAMFLAG_FOUT;
    } else {
      params[i].tdesc.vt = type;
    }
    params[i].paramdesc.wParamFlags = flags;
  }
  if (hasResult) {
    ELEMDESC& out = params.back();
    out.tdesc.vt = VT_PTR;
    out.tdesc.lptdesc = &resultType;
    out.paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  }
  FUNCDESC f{};
  f.memid = contract::NumberOf(m, contract::kComByNameBase);
  f.funckind = FUNC_PUREVIRTUAL;
  f.invkind = m.kind == MemberKind::kGet   ? INVOKE_PROPERTYGET
              : m.kind == MemberKind::kPut ? INVOKE_PROPERTYPUT
                                           : INVOKE_FUNC;
  f.callconv = CC_STDCALL;
  f.cParams = static_cast<SHORT>(params.size());
  f.lprgelemdescParam = params.empty() ? nullptr : params.data();
  f.elemdescFunc.tdesc.vt = VT_HRESULT;
  f.oVft = static_cast<SHORT>((7 + index) * sizeof(void*));  // after IDispatch's seven
  HRESULT hr = info->AddFuncDesc(index, &f);
  if (FAILED(hr)) return hr;
  // A put's value has no name of its own.
  std::vector<std::wstring> texts{Widen(m.name)};
  if (m.kind != MemberKind::kPut) {
    for (const contract::Parameter& p : m.parameters) texts.push_back(Widen(p.name));
  }
  std::vector<LPOLESTR> names;
  for (std::wstring& t : texts) names.push_back(t.data());
  return info->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size()));
}

}  // namespace

bool StepFailed(const char* step, HRESULT hr, std::string& error) {
  char text[160];
  std::snprintf(text, sizeof text, "%s failed: 0x%08lX", step, static_cast<unsigned long>(hr));
  error = text;
  return false;
}

bool WriteTypeLibrary(const std::wstring& tlbPath, std::string& error) {
  ComPtr<ITypeLib> stdole;
  HRESULT hr = LoadTypeLib(L"stdole2.tlb", &stdole);
  if (FAILED(hr)) return StepFailed("LoadTypeLib(stdole2.tlb)", hr, error);
  ComPtr<ITypeInfo> dispatchInfo;
  if (FAILED(hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatchInfo)))
    return StepFailed("IDispatch in stdole2.tlb", hr, error);

  ComPtr<ICreateTypeLib2> library;
  if (FAILED(hr = CreateTypeLib2(SYS_WIN64, tlbPath.c_str(), &library)))
    return StepFailed("CreateTypeLib2", hr, error);
  library->SetGuid(kTypeLibId);
  library->SetName(const_cast<LPOLESTR>(L"QuendalStandin"));
  library->SetVersion(1, 0);
  library->SetLcid(LOCALE_NEUTRAL);

  for (std::size_t i = 0; i < kObjectKinds; ++i) {
    IID iid;
    if (FAILED(hr = IIDFromString(Widen(contract::kInterfaces[i]).c_str(), &iid)))
      return StepFailed("IIDFromString", hr, error);
    ComPtr<ICreateTypeInfo> info;
    // A dual interface: Wine's marshaler then asks the server object for this very interface (for
    // a pure dispinterface it would ask for IDispatch only, and the host would never see the
    // query). Clients call it late-bound, through IDispatch.
    if (FAILED(hr =
                   library->CreateTypeInfo(const_cast<LPOLESTR>(kInterfaceNames[i]), TKIND_INTERFACE, &info)))
      return StepFailed("CreateTypeInfo", hr, error);
    info->SetGuid(iid);
    info->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    HREFTYPE base = 0;
    if (FAILED(hr = info->AddRefTypeInfo(dispatchInfo.Get(), &base)))
      return StepFailed("AddRefTypeInfo", hr, error);
    if (FAILED(hr = info->AddImplType(0, base))) return StepFailed("AddImplType", hr, error);
    UINT index = 0;
    for (const contract::Member& m : contract::kMembers) {
      if (static_cast<std::size_t>(m.object) != i) continue;
      if (FAILED(hr = AddMember(info.Get(), index++, m))) return StepFailed("AddFuncDesc", hr, error);
    }
    if (FAILED(hr = info->LayOut())) return StepFailed("LayOut", hr, error);
  }
  if (FAILED(hr = library->SaveAllChanges())) return StepFailed("SaveAllChanges", hr, error);
  return true;
}

HRESULT DispatchTypeInfo(ObjectKind kind, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Loaded each time (the runtime keeps loaded libraries): nothing of it outlives the apartment.
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadRegTypeLib(kTypeLibId, 1, 0, LOCALE_NEUTRAL, &library);
  if (FAILED(hr)) return hr;
  IID iid;
  if (FAILED(hr = IIDFromString(Widen(contract::InterfaceOf(kind)).c_str(), &iid))) return hr;
  // The library hands out a dual interface's dispatch side, as a server's GetTypeInfo does.
  return library->GetTypeInfoOfGuid(iid, out);
}

}  // namespace quendal::standin
