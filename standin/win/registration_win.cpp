#include "standin/win/registration_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>

#include "platform/wide_text_win.h"
#include "standin/win/type_library_win.h"

namespace quendal::standin {
namespace {

using Microsoft::WRL::ComPtr;

}  // namespace

bool RegisterStandin(const std::wstring& tlbPath, std::string& error) {
  wchar_t clsid[64];
  StringFromGUID2(kStandinClsid, clsid, 64);
  const std::wstring key = std::wstring(L"Software\\Classes\\") + kProgId + L"\\CLSID";
  const DWORD size = static_cast<DWORD>((wcslen(clsid) + 1) * sizeof(wchar_t));
  LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, clsid, size);
  if (status != ERROR_SUCCESS) return StepFailed("writing the ProgID", HRESULT_FROM_WIN32(status), error);
  // Wine's HKEY_CLASSES_ROOT shows only the machine's classes, not the user's: the ProgID goes
  // there as well where we may write (a test prefix); elsewhere the user's entry is enough.
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, clsid, size);

  if (!WriteTypeLibrary(tlbPath, error)) return false;
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(tlbPath.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return StepFailed("LoadTypeLibEx", hr, error);
  // Writes each interface's PSDispatch proxy entry under Interface\{iid}.
  if (FAILED(hr = RegisterTypeLib(library.Get(), const_cast<LPOLESTR>(tlbPath.c_str()), nullptr)))
    return StepFailed("RegisterTypeLib", hr, error);
  return true;
}

}  // namespace quendal::standin
