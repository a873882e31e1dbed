#include "standin/win/registration_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>

namespace quendal::standin {
namespace {

using Microsoft::WRL::ComPtr;

// {BF69A96F-7004-4A99-9177-3A3EB0CF8AC8}
constexpr GUID kTypeLibId = {0xBF69A96F, 0x7004, 0x4A99, {0x91, 0x77, 0x3A, 0x3E, 0xB0, 0xCF, 0x8A, 0xC8}};

struct HostInterface {
  const wchar_t* name;
  const wchar_t* iid;
};

// The interfaces the program queries for; each one is called only through IDispatch.
constexpr HostInterface kInterfaces[] = {
    {L"StandinApplication", L"{DED89DB0-45B6-11CE-B307-0800363A1E02}"},
    {L"StandinDocuments", L"{290D47B0-F718-11CD-8B57-080036181E02}"},
    {L"StandinDocument", L"{206144CB-E939-4CDC-A41D-4954AD3B0E4B}"},
    {L"StandinPropertySets", L"{AED8FE5F-3129-11D1-BC83-0800360E1E02}"},
    {L"StandinPropertySet", L"{AED8FE61-3129-11D1-BC83-0800360E1E02}"},
    {L"StandinProperty", L"{AED8FE63-3129-11D1-BC83-0800360E1E02}"},
    {L"StandinWindows", L"{76118C70-FC09-11CD-8B57-080036181E02}"},
    {L"StandinWindow", L"{E68F7241-C6A7-11CE-A434-0800367E0502}"},
    {L"StandinView", L"{45BAE7F1-B014-11D0-98E4-08003616CE02}"},
    {L"StandinCoordinateSystems", L"{A71C54F3-F998-11D2-BEE5-080036B4D502}"},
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

  for (const HostInterface& entry : kInterfaces) {
    IID iid;
    if (FAILED(hr = IIDFromString(entry.iid, &iid))) return Fail("IIDFromString", hr, error);
    ComPtr<ICreateTypeInfo> info;
    // A dual interface with no members beyond IDispatch's: Wine's marshaler then asks the server
    // object for this very interface (for a pure dispinterface it would ask for IDispatch only,
    // and the host would never see the query).
    if (FAILED(hr = library->CreateTypeInfo(const_cast<LPOLESTR>(entry.name), TKIND_INTERFACE, &info)))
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
