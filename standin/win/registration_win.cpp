#include "standin/win/registration_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>

#include "platform/wide_text_win.h"
#include "standin/contract.h"

namespace quendal::standin {
namespace {

using Microsoft::WRL::ComPtr;

// {BF69A96F-7004-4A99-9177-3A3EB0CF8AC8}
constexpr GUID kTypeLibId = {0xBF69A96F, 0x7004, 0x4A99, {0x91, 0x77, 0x3A, 0x3E, 0xB0, 0xCF, 0x8A, 0xC8}};

// The type names of the interfaces the program queries for, in the order of ObjectKind (their
// ids are the contract's); each one is called only through IDispatch.
constexpr const wchar_t* kInterfaceNames[kObjectKinds] = {
    L"StandinApplication", L"StandinDocuments",         L"StandinDocument",    L"StandinPropertySets",
    L"StandinPropertySet", L"StandinProperty",          L"StandinWindows",     L"StandinWindow",
    L"StandinView",        L"StandinCoordinateSystems", L"StandinOccurrences", L"StandinOccurrence",
};

bool Fail(const char* step, HRESULT hr, std::string& error) {
  char text[160];
  std::snprintf(text, sizeof text, "%s failed: 0x%08lX", step, static_cast<unsigned long>(hr));
  error = text;
  return false;
}

bool MakeTypeLibrary(const std::wstring& tlbPath, std::string& error) {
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
    // A dual interface with no members beyond IDispatch's: Wine's marshaler then asks the server
    // object for this very interface (for a pure dispinterface it would ask for IDispatch only,
    // and the host would never see the query).
    if (FAILED(hr = library->CreateTypeInfo(const_cast<LPOLESTR>(kInterfaceNames[i]), TKIND_INTERFACE, &info)))
      return Fail("CreateTypeInfo", hr, error);
    info->SetGuid(iid);
    info->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    HREFTYPE base = 0;
    if (FAILED(hr = info->AddRefTypeInfo(dispatchInfo.Get(), &base)))
      return Fail("AddRefTypeInfo", hr, error);
    if (FAILED(hr = info->AddImplType(0, base))) return Fail("AddImplType", hr, error);
    if (FAILED(hr = info->LayOut())) return Fail("LayOut", hr, error);
  }
  if (FAILED(hr = library->SaveAllChanges())) return Fail("SaveAllChanges", hr, error);
  return true;
}

}  // namespace

bool RegisterStandin(const std::wstring& tlbPath, std::string& error) {
  wchar_t clsid[64];
  StringFromGUID2(kStandinClsid, clsid, 64);
  const std::wstring key = std::wstring(L"Software\\Classes\\") + kProgId + L"\\CLSID";
  const DWORD size = static_cast<DWORD>((wcslen(clsid) + 1) * sizeof(wchar_t));
  LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, clsid, size);
  if (status != ERROR_SUCCESS) return Fail("writing the ProgID", HRESULT_FROM_WIN32(status), error);
  // Wine's HKEY_CLASSES_ROOT shows only the machine's classes, not the user's: the ProgID goes
  // there as well where we may write (a test prefix); elsewhere the user's entry is enough.
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, clsid, size);

  if (!MakeTypeLibrary(tlbPath, error)) return false;
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(tlbPath.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return Fail("LoadTypeLibEx", hr, error);
  // Writes each interface's PSDispatch proxy entry under Interface\{iid}.
  if (FAILED(hr = RegisterTypeLib(library.Get(), const_cast<LPOLESTR>(tlbPath.c_str()), nullptr)))
    return Fail("RegisterTypeLib", hr, error);
  return true;
}

}  // namespace quendal::standin
