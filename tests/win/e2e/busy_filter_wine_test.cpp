// A busy cad-standin.exe turns away every incoming call in its message filter, before the call is
// unmarshaled or looked at: a call through an interface's method table (an early-bound client)
// as well as one through IDispatch::Invoke. A call with an argument the host would refuse shows
// which of the two answered: the busy host rejects it, a host that looked at it refuses it.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "host/com_scoped.h"
#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/variants_win.h"

namespace quendal::testing {
namespace {

using Json = nlohmann::json;
using Microsoft::WRL::ComPtr;

// The running application's documents collection, reached late-bound (the first call).
ComPtr<IDispatch> Documents() {
  CLSID clsid;
  ComPtr<IUnknown> running;
  ComPtr<IDispatch> app, documents;
  if (FAILED(CLSIDFromProgID(L"SolidEdge.Application", &clsid)) ||
      FAILED(GetActiveObject(clsid, nullptr, &running)) || FAILED(running.As(&app)))
    return documents;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  host::ScopedVariant result;
  if (SUCCEEDED(app->Invoke(21, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                            result.Get(), nullptr, nullptr)) &&
      V_VT(result.Get()) == VT_DISPATCH)
    documents = V_DISPATCH(result.Get());
  return documents;
}

// Item(index) of a collection through the method table of its own dual interface, as a client
// compiled against the type library calls it; the index is a VARIANT.
HRESULT ItemThroughTheTable(IDispatch* collection, VARIANT index) {
  ComPtr<ITypeInfo> info, methods;
  TYPEATTR* attr = nullptr;
  if (FAILED(collection->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || FAILED(info->GetTypeAttr(&attr)))
    return E_UNEXPECTED;
  const IID iid = attr->guid;
  info->ReleaseTypeAttr(attr);
  HREFTYPE ref = 0;
  ComPtr<IUnknown> object;
  if (FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) || FAILED(info->GetRefTypeInfo(ref, &methods)) ||
      FAILED(collection->QueryInterface(iid, reinterpret_cast<void**>(object.GetAddressOf()))) ||
      FAILED(methods->GetTypeAttr(&attr)))
    return E_UNEXPECTED;
  const WORD count = attr->cFuncs;
  methods->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(methods->GetFuncDesc(i, &f))) return E_UNEXPECTED;
    BSTR name = nullptr;
    methods->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
    const bool item = name && _wcsicmp(name, L"Item") == 0 && f->cParams == 2 &&
                      f->lprgelemdescParam[0].tdesc.vt == VT_VARIANT;
    SysFreeString(name);
    const short slot = f->oVft;
    methods->ReleaseFuncDesc(f);
    if (!item) continue;
    host::ScopedVariant result;
    VARIANT out;
    V_VT(&out) = VT_BYREF | VT_DISPATCH;
    IDispatch* found = nullptr;
    V_BYREF(&out) = &found;
    VARTYPE types[] = {VT_VARIANT, static_cast<VARTYPE>(VT_BYREF | VT_DISPATCH)};
    VARIANTARG* values[] = {&index, &out};
    VARIANT returned;
    VariantInit(&returned);
    const HRESULT called =
        DispCallFunc(object.Get(), slot, CC_STDCALL, VT_ERROR, 2, types, values, &returned);
    if (found) found->Release();
    return FAILED(called) ? called : V_ERROR(&returned);
  }
  return DISP_E_MEMBERNOTFOUND;
}

TEST(BusyFilter, TurnsAwayACallThroughTheMethodTableBeforeLookingAtIt) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy from the second call" : "not busy");
    TempFolder temp;
    Json scenario = {{"documents", {{{"fullName", temp.Text("Halter.par")}}}}, {"active", 0}, {"faults", Json::array()}};
    if (busy) scenario["faults"] = Json::parse(R"([{"busy": {"fromCall": 2}}])");
    Standin host(temp, scenario);
    ASSERT_TRUE(host.ready());
    const host::ScopedComInitializer com;
    const ComPtr<IDispatch> documents = Documents();
    ASSERT_TRUE(documents);
    // An object as the index: no collection takes one.
    VARIANT index;
    V_VT(&index) = VT_DISPATCH;
    V_DISPATCH(&index) = documents.Get();
    EXPECT_EQ(ItemThroughTheTable(documents.Get(), index), busy ? RPC_E_CALL_REJECTED : DISP_E_TYPEMISMATCH);
  }
}

}  // namespace
}  // namespace quendal::testing
