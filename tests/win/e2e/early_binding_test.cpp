// An early-bound client against the real cad-standin.exe: it learns each object's interface from
// the object's own type information, queries for it, and calls its members through the
// interface's method table with oleaut32's DispCallFunc, as a client compiled against the type
// library does (a reference set in VBA, a generated wrapper). The calls cross into the host
// through Wine's proxies and stubs for the dual interfaces.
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

// An object through its own interface, with that interface's method table described.
struct Bound {
  ComPtr<IUnknown> object;
  ComPtr<ITypeInfo> methods;
};

// What a client does with an object it is handed: asks it for its type information, queries for
// the interface that names, and takes the method-table side of the dual interface.
Bound Bind(IUnknown* given) {
  Bound b;
  ComPtr<IDispatch> dispatch;
  ComPtr<ITypeInfo> info;
  if (!given || FAILED(given->QueryInterface(IID_PPV_ARGS(&dispatch))) ||
      FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)))
    return b;
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return b;
  const IID iid = attr->guid;
  const bool dual = (attr->wTypeFlags & TYPEFLAG_FDUAL) != 0;
  info->ReleaseTypeAttr(attr);
  HREFTYPE ref = 0;
  if (!dual || FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) ||
      FAILED(info->GetRefTypeInfo(ref, &b.methods)) ||
      FAILED(given->QueryInterface(iid, reinterpret_cast<void**>(b.object.GetAddressOf())))) {
    b = {};
  }
  return b;
}

// The running application, from the Running Object Table as a client finds it.
Bound RunningApplication() {
  CLSID clsid;
  ComPtr<IUnknown> running;
  if (FAILED(CLSIDFromProgID(L"SolidEdge.Application", &clsid)) ||
      FAILED(GetActiveObject(clsid, nullptr, &running)))
    return {};
  return Bind(running.Get());
}

// What a member call gave back: its HRESULT and its result, if it has one.
struct Outcome {
  HRESULT hr = E_FAIL;
  host::ScopedVariant result;
};

// Calls the member of that name and kind through the method table, each argument converted to
// its declared type as a compiler would; the result comes back through the [out, retval]
// parameter.
void Call(const Bound& b, const wchar_t* name, INVOKEKIND kind, std::vector<VARIANT> args, Outcome& outcome) {
  outcome.hr = E_FAIL;
  outcome.result.Reset();
  if (!b.object || !b.methods) return;
  TYPEATTR* attr = nullptr;
  if (FAILED(b.methods->GetTypeAttr(&attr))) return;
  const WORD count = attr->cFuncs;
  b.methods->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(b.methods->GetFuncDesc(i, &f))) return;
    BSTR member = nullptr;
    b.methods->GetDocumentation(f->memid, &member, nullptr, nullptr, nullptr);
    const bool match = f->invkind == kind && member && _wcsicmp(member, name) == 0;
    SysFreeString(member);
    if (!match) {
      b.methods->ReleaseFuncDesc(f);
      continue;
    }
    const SHORT params = f->cParams;
    const bool retval =
        params > 0 && (f->lprgelemdescParam[params - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL);
    const SHORT in = static_cast<SHORT>(params - (retval ? 1 : 0));
    if (static_cast<SHORT>(args.size()) != in) {
      b.methods->ReleaseFuncDesc(f);
      outcome.hr = DISP_E_BADPARAMCOUNT;
      return;
    }
    std::vector<VARIANT> converted(args.size());
    std::vector<VARTYPE> types;
    std::vector<VARIANTARG*> values;
    for (SHORT p = 0; p < in; ++p) {
      const VARTYPE declared = f->lprgelemdescParam[p].tdesc.vt;
      VariantInit(&converted[p]);
      if (declared == VT_VARIANT) {
        converted[p] = args[p];
      } else if (FAILED(VariantChangeType(&converted[p], &args[p], 0, declared))) {
        b.methods->ReleaseFuncDesc(f);
        outcome.hr = DISP_E_TYPEMISMATCH;
        return;
      }
      types.push_back(declared);
      values.push_back(&converted[p]);
    }
    VARIANT out;
    VariantInit(&out);
    VARIANT slot;
    VariantInit(&slot);
    if (retval) {
      const VARTYPE type = f->lprgelemdescParam[params - 1].tdesc.lptdesc->vt;
      V_VT(outcome.result.Get()) = type;
      V_VT(&slot) = static_cast<VARTYPE>(VT_BYREF | type);
      V_BYREF(&slot) = type == VT_VARIANT ? static_cast<void*>(outcome.result.Get())
                                          : static_cast<void*>(&V_BSTR(outcome.result.Get()));
      types.push_back(V_VT(&slot));
      values.push_back(&slot);
    }
    const HRESULT called = DispCallFunc(b.object.Get(), f->oVft, CC_STDCALL, VT_ERROR,
                                        static_cast<UINT>(values.size()), types.data(), values.data(), &out);
    b.methods->ReleaseFuncDesc(f);
    outcome.hr = FAILED(called) ? called : V_ERROR(&out);
    if (FAILED(outcome.hr)) outcome.result.Reset();
    return;
  }
  outcome.hr = DISP_E_MEMBERNOTFOUND;
}

std::string TextOf(const Outcome& o) {
  if (V_VT(o.result.Get()) != VT_BSTR || !V_BSTR(o.result.Get())) return "(no text)";
  return Narrow(V_BSTR(o.result.Get()));
}
LONG NumberOf(const Outcome& o) { return V_VT(o.result.Get()) == VT_I4 ? V_I4(o.result.Get()) : -999; }
IUnknown* ObjectOf(const Outcome& o) {
  return V_VT(o.result.Get()) == VT_DISPATCH ? V_DISPATCH(o.result.Get()) : nullptr;
}

TEST(EarlyBinding, AClientCompiledAgainstTheTypeLibraryRunsToTheEnd) {
  TempFolder temp;
  const std::string folder = temp.Text("Konstruktion");
  const std::string fullName = folder + "\\Halter.par";
  temp.Write("Konstruktion\\Halter.par", "part");
  const Json scenario = {
      {"documents",
       {{{"fullName", fullName},
         {"propertySets",
          {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}}}}}},
      {"active", 0}};
  std::vector<Json> trace;
  {
    Standin host(temp, scenario);
    ASSERT_TRUE(host.ready());
    {
      const host::ScopedComInitializer com;
      const Bound app = RunningApplication();
      ASSERT_TRUE(app.object) << "no dual interface on the running application";

      Outcome o;
      Call(app, L"Documents", INVOKE_PROPERTYGET, {}, o);
      ASSERT_EQ(o.hr, S_OK);
      const Bound documents = Bind(ObjectOf(o));
      Call(documents, L"Count", INVOKE_PROPERTYGET, {}, o);
      EXPECT_EQ(o.hr, S_OK);
      EXPECT_EQ(NumberOf(o), 1);
      Call(documents, L"Item", INVOKE_FUNC, {I4(1)}, o);
      ASSERT_EQ(o.hr, S_OK);
      const Bound document = Bind(ObjectOf(o));
      Call(document, L"FullName", INVOKE_PROPERTYGET, {}, o);
      EXPECT_EQ(TextOf(o), fullName);
      Call(document, L"Type", INVOKE_PROPERTYGET, {}, o);
      EXPECT_EQ(NumberOf(o), 1);

      Call(document, L"Properties", INVOKE_PROPERTYGET, {}, o);
      const Bound sets = Bind(ObjectOf(o));
      Call(sets, L"Item", INVOKE_FUNC, {Text("Custom")}, o);
      const Bound custom = Bind(ObjectOf(o));
      Call(custom, L"Item", INVOKE_FUNC, {Text("Projekt")}, o);
      const Bound projekt = Bind(ObjectOf(o));
      Call(projekt, L"Value", INVOKE_PROPERTYGET, {}, o);
      ASSERT_EQ(o.hr, S_OK);
      EXPECT_EQ(TextOf(o), "P-17");
      Call(custom, L"Item", INVOKE_FUNC, {Text("Fehlt")}, o);
      EXPECT_EQ(o.hr, DISP_E_BADINDEX);  // a failure comes back as the member's HRESULT

      Call(document, L"Windows", INVOKE_PROPERTYGET, {}, o);
      const Bound windows = Bind(ObjectOf(o));
      Call(windows, L"Item", INVOKE_FUNC, {I4(1)}, o);
      const Bound window = Bind(ObjectOf(o));
      Call(window, L"View", INVOKE_PROPERTYGET, {}, o);
      const Bound view = Bind(ObjectOf(o));
      Call(view, L"SaveAsImage", INVOKE_FUNC,
           {Text(folder + "\\Bild.jpg"), R8(8), R8(4.5), Missing(), R8(100)}, o);
      EXPECT_EQ(o.hr, S_OK);
      Call(document, L"SaveAs", INVOKE_FUNC, {Text(folder + "\\Kopie.stp")}, o);
      EXPECT_EQ(o.hr, S_OK);

      Call(app, L"StatusBar", INVOKE_PROPERTYPUT, {Text("Fertig")}, o);
      EXPECT_EQ(o.hr, S_OK);
      Call(app, L"StatusBar", INVOKE_PROPERTYGET, {}, o);
      EXPECT_EQ(TextOf(o), "Fertig");
    }
    trace = host.Stop();
  }
  EXPECT_EQ(Unreleased(trace), 0);
  // Every call reached the model as the member it names, and was served.
  std::vector<std::string> calls;
  for (const Json& line : trace) {
    if (!line.contains("n")) continue;
    calls.push_back(std::string(line.value("name", "")) + ":" + std::string(line["kind"]));
    const bool refused = line.value("name", "") == "Item" && line["args"][0]["value"] == "Fehlt";
    // The refusal was raised: the method returned its number, the trace has the exception.
    EXPECT_EQ(line["error"], refused ? static_cast<HRESULT>(DISP_E_EXCEPTION) : S_OK) << line.dump();
    if (refused) {
      EXPECT_EQ(line["scode"], static_cast<HRESULT>(DISP_E_BADINDEX)) << line.dump();
    }
  }
  const std::vector<std::string> expected = {
      "Documents:get", "Count:get",        "Item:call",   "FullName:get",  "Type:get",     "Properties:get",
      "Item:call",     "Item:call",        "Value:get",   "Item:call",     "Windows:get",  "Item:call",
      "View:get",      "SaveAsImage:call", "SaveAs:call", "StatusBar:put", "StatusBar:get"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(ReadAll(temp.path() / L"Konstruktion" / L"Bild.jpg").substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(ReadAll(temp.path() / L"Konstruktion" / L"Kopie.stp").substr(0, 13), "ISO-10303-21;");
}

// A busy host rejects a call through the method table as it rejects one through Invoke.
TEST(EarlyBinding, ABusyHostRejectsTheCall) {
  TempFolder temp;
  const Json scenario = {{"documents", {{{"fullName", temp.Text("Halter.par")}}}},
                         {"active", 0},
                         {"faults", Json::parse(R"([{"busy": {"fromCall": 1}}])")}};
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  const host::ScopedComInitializer com;
  const Bound app = RunningApplication();
  ASSERT_TRUE(app.object);
  Outcome o;
  Call(app, L"Documents", INVOKE_PROPERTYGET, {}, o);
  EXPECT_EQ(o.hr, RPC_E_CALL_REJECTED);
}

}  // namespace
}  // namespace quendal::testing
