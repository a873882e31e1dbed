#include "standin/win/type_library_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <vector>

#include "platform/wide_text_win.h"

namespace quendal::standin {
namespace {

using Microsoft::WRL::ComPtr;
namespace number = contract::member;

// The type names of the interfaces, in the order of ObjectKind (their ids are the contract's).
constexpr const wchar_t* kInterfaceNames[kObjectKinds] = {
    L"StandinApplication", L"StandinDocuments",         L"StandinDocument", L"StandinPropertySets",
    L"StandinPropertySet", L"StandinProperty",          L"StandinWindows",  L"StandinWindow",
    L"StandinView",        L"StandinCoordinateSystems",
};

struct Parameter {
  const wchar_t* name;
  VARTYPE type;
  bool optional = false;
};

// One member as the type library declares it. result VT_EMPTY: the member returns nothing.
struct Member {
  ObjectKind object;
  const wchar_t* name;
  DISPID id;
  INVOKEKIND kind;
  VARTYPE result;
  std::vector<Parameter> parameters = {};
};

// Members the program knows no number for; the COM face numbers them on its own.
constexpr DISPID kCoordinateSystemsId = number::kCoordinateSystems;

const std::vector<Member>& Members() {
  using O = ObjectKind;
  constexpr INVOKEKIND kGet = INVOKE_PROPERTYGET, kPut = INVOKE_PROPERTYPUT, kCall = INVOKE_FUNC;
  static const std::vector<Member> members = {
      {O::kApplication, L"Name", number::kProbe, kGet, VT_BSTR},
      {O::kApplication, L"Visible", number::kFlag, kPut, VT_EMPTY, {{L"Visible", VT_BOOL}}},
      {O::kApplication, L"ActiveDocument", number::kActiveDocument, kGet, VT_DISPATCH},
      {O::kApplication, L"Documents", number::kDocuments, kGet, VT_DISPATCH},
      {O::kApplication, L"StatusBar", number::kStatusText, kPut, VT_EMPTY, {{L"StatusBar", VT_BSTR}}},
      {O::kApplication, L"StatusBar", number::kStatusText, kGet, VT_BSTR},
      {O::kApplication, L"StartCommand", number::kCommand, kCall, VT_EMPTY, {{L"CommandID", VT_I4}}},
      {O::kDocuments, L"Item", number::kItem, kCall, VT_DISPATCH, {{L"Index", VT_VARIANT}}},
      {O::kDocuments, L"Open", number::kOpen, kCall, VT_DISPATCH, {{L"Filename", VT_BSTR}}},
      {O::kDocument, L"FullName", number::kFullName, kGet, VT_BSTR},
      {O::kDocument, L"Path", number::kFolder, kGet, VT_BSTR},
      {O::kDocument, L"Name", number::kFileName, kGet, VT_BSTR},
      {O::kDocument, L"Type", number::kType, kGet, VT_I4},
      {O::kDocument, L"Properties", number::kPropertySets, kGet, VT_DISPATCH},
      {O::kDocument, L"Windows", number::kWindows, kGet, VT_DISPATCH},
      {O::kDocument, L"SaveAs", number::kSaveAs, kCall, VT_EMPTY, {{L"NewName", VT_BSTR}}},
      {O::kDocument, L"Close", number::kClose, kCall, VT_EMPTY, {{L"SaveChanges", VT_BOOL}}},
      {O::kDocument, L"CoordinateSystems", kCoordinateSystemsId, kGet, VT_DISPATCH},
      {O::kPropertySets, L"Item", number::kItem, kCall, VT_DISPATCH, {{L"Index", VT_VARIANT}}},
      {O::kPropertySets, L"Count", number::kCount, kGet, VT_I4},
      {O::kPropertySet, L"Item", number::kItem, kCall, VT_DISPATCH, {{L"Index", VT_VARIANT}}},
      {O::kPropertySet, L"Count", number::kCount, kGet, VT_I4},
      {O::kProperty, L"Name", number::kName, kGet, VT_BSTR},
      {O::kProperty, L"Value", number::kValue, kGet, VT_VARIANT},
      {O::kWindows, L"Item", number::kItem, kCall, VT_DISPATCH, {{L"Index", VT_VARIANT}}},
      {O::kWindow, L"View", number::kView, kGet, VT_DISPATCH},
      {O::kView,
       L"SaveAsImage",
       number::kSaveImage,
       kCall,
       VT_EMPTY,
       {{L"FileName", VT_BSTR},
        {L"Width", VT_R8},
        {L"Height", VT_R8},
        {L"ViewStyle", VT_VARIANT, true},
        {L"Resolution", VT_R8}}},
      {O::kCoordinateSystems, L"Visible", number::kVisible, kPut, VT_EMPTY, {{L"Visible", VT_BOOL}}},
  };
  return members;
}

bool Fail(const char* step, HRESULT hr, std::string& error) {
  char text[160];
  std::snprintf(text, sizeof text, "%s failed: 0x%08lX", step, static_cast<unsigned long>(hr));
  error = text;
  return false;
}

// Each member as a dual interface declares it: an HRESULT, the parameters in order, and the
// result as the last, [out, retval] parameter.
HRESULT AddMember(ICreateTypeInfo* info, UINT index, const Member& m) {
  const bool hasResult = m.result != VT_EMPTY;
  std::vector<ELEMDESC> params(m.parameters.size() + (hasResult ? 1 : 0));
  TYPEDESC resultType{};
  resultType.vt = m.result;
  for (std::size_t i = 0; i < m.parameters.size(); ++i) {
    params[i].tdesc.vt = m.parameters[i].type;
    params[i].paramdesc.wParamFlags =
        static_cast<USHORT>(PARAMFLAG_FIN | (m.parameters[i].optional ? PARAMFLAG_FOPT : 0));
  }
  if (hasResult) {
    ELEMDESC& out = params.back();
    out.tdesc.vt = VT_PTR;
    out.tdesc.lptdesc = &resultType;
    out.paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  }
  FUNCDESC f{};
  f.memid = m.id;
  f.funckind = FUNC_PUREVIRTUAL;
  f.invkind = m.kind;
  f.callconv = CC_STDCALL;
  f.cParams = static_cast<SHORT>(params.size());
  f.lprgelemdescParam = params.empty() ? nullptr : params.data();
  f.elemdescFunc.tdesc.vt = VT_HRESULT;
  f.oVft = static_cast<SHORT>((7 + index) * sizeof(void*));  // after IDispatch's seven
  HRESULT hr = info->AddFuncDesc(index, &f);
  if (FAILED(hr)) return hr;
  // A put's value has no name of its own.
  std::vector<LPOLESTR> names{const_cast<LPOLESTR>(m.name)};
  if (m.kind != INVOKE_PROPERTYPUT) {
    for (const Parameter& p : m.parameters) names.push_back(const_cast<LPOLESTR>(p.name));
  }
  return info->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size()));
}

}  // namespace

bool WriteTypeLibrary(const std::wstring& tlbPath, std::string& error) {
  ComPtr<ITypeLib> stdole;
  HRESULT hr = LoadTypeLib(L"stdole2.tlb", &stdole);
  if (FAILED(hr)) return Fail("LoadTypeLib(stdole2.tlb)", hr, error);
  ComPtr<ITypeInfo> dispatchInfo;
  if (FAILED(hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatchInfo)))
    return Fail("IDispatch in stdole2.tlb", hr, error);

  ComPtr<ICreateTypeLib2> library;
  if (FAILED(hr = CreateTypeLib2(SYS_WIN64, tlbPath.c_str(), &library)))
    return Fail("CreateTypeLib2", hr, error);
  library->SetGuid(kTypeLibId);
  library->SetName(const_cast<LPOLESTR>(L"QuendalStandin"));
  library->SetVersion(1, 0);
  library->SetLcid(LOCALE_NEUTRAL);

  for (std::size_t i = 0; i < kObjectKinds; ++i) {
    IID iid;
    if (FAILED(hr = IIDFromString(Widen(contract::kInterfaces[i]).c_str(), &iid)))
      return Fail("IIDFromString", hr, error);
    ComPtr<ICreateTypeInfo> info;
    // A dual interface: Wine's marshaler then asks the server object for this very interface (for
    // a pure dispinterface it would ask for IDispatch only, and the host would never see the
    // query). Clients call it late-bound, through IDispatch.
    if (FAILED(hr =
                   library->CreateTypeInfo(const_cast<LPOLESTR>(kInterfaceNames[i]), TKIND_INTERFACE, &info)))
      return Fail("CreateTypeInfo", hr, error);
    info->SetGuid(iid);
    info->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    HREFTYPE base = 0;
    if (FAILED(hr = info->AddRefTypeInfo(dispatchInfo.Get(), &base)))
      return Fail("AddRefTypeInfo", hr, error);
    if (FAILED(hr = info->AddImplType(0, base))) return Fail("AddImplType", hr, error);
    UINT index = 0;
    for (const Member& m : Members()) {
      if (static_cast<std::size_t>(m.object) != i) continue;
      if (FAILED(hr = AddMember(info.Get(), index++, m))) return Fail("AddFuncDesc", hr, error);
    }
    if (FAILED(hr = info->LayOut())) return Fail("LayOut", hr, error);
  }
  if (FAILED(hr = library->SaveAllChanges())) return Fail("SaveAllChanges", hr, error);
  return true;
}

HRESULT DispatchTypeInfo(ObjectKind kind, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  static ComPtr<ITypeInfo> loaded[kObjectKinds];
  ComPtr<ITypeInfo>& info = loaded[static_cast<std::size_t>(kind)];
  if (!info) {
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadRegTypeLib(kTypeLibId, 1, 0, LOCALE_NEUTRAL, &library);
    if (FAILED(hr)) return hr;
    IID iid;
    if (FAILED(hr = IIDFromString(Widen(contract::InterfaceOf(kind)).c_str(), &iid))) return hr;
    ComPtr<ITypeInfo> dual;
    if (FAILED(hr = library->GetTypeInfoOfGuid(iid, &dual))) return hr;
    // The dispatch side of the dual interface, as a server's GetTypeInfo hands it out.
    HREFTYPE ref = 0;
    if (FAILED(hr = dual->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref))) return hr;
    if (FAILED(hr = dual->GetRefTypeInfo(ref, &info))) return hr;
  }
  return info.CopyTo(out);
}

bool ParametersOf(ObjectKind kind, DISPID member, WORD flags, Parameters& out) {
  ComPtr<ITypeInfo> info;
  if (FAILED(DispatchTypeInfo(kind, &info))) return false;
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return false;
  const WORD functions = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    const bool match = f->memid == member && (f->invkind & flags) != 0;
    if (match) {
      out = Parameters{};
      out.count = std::min<UINT>(static_cast<UINT>(f->cParams), 8);
      for (UINT p = 0; p < out.count; ++p) {
        out.optional[p] = (f->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FOPT) != 0;
      }
    }
    info->ReleaseFuncDesc(f);
    if (match) return true;
  }
  return false;
}

}  // namespace quendal::standin
