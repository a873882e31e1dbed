// A client nobody here wrote against the real cad-standin.exe: Wine's own VBScript and JScript
// engines, hosted through IActiveScript, run the macro a designer writes for the running
// application (handed to them as a named item, since Wine's GetObject(, progid) is a stub).
// The macro's output and the host's trace must say what the scenario holds.
#include <activscp.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/com_scoped.h"
#include "tests/win/e2e/wine_e2e_support.h"

namespace quendal::testing {
namespace {

using Json = nlohmann::json;

// The named item "Out": Out.Write(value) appends the value's text as one line.
class Output final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }  // lives on the test's stack
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1 || _wcsicmp(names[0], L"Write") != 0) return DISP_E_UNKNOWNNAME;
    ids[0] = 1;
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (id != 1 || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    VARIANT text;
    VariantInit(&text);
    const HRESULT hr = VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    lines.push_back(Narrow({V_BSTR(&text), SysStringLen(V_BSTR(&text))}));
    VariantClear(&text);
    return S_OK;
  }

  std::vector<std::string> lines;

 private:
  ULONG refs_ = 1;
};

// Our side of the engine: the named items, and what went wrong.
class Site final : public IActiveScriptSite {
 public:
  Site(IDispatch* application, Output* output) : application_(application), output_(output) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IActiveScriptSite) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IActiveScriptSite*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    IDispatch* object = _wcsicmp(name, L"App") == 0   ? application_
                        : _wcsicmp(name, L"Out") == 0 ? output_
                                                      : nullptr;
    if (!object) return TYPE_E_ELEMENTNOTFOUND;
    if (mask & SCRIPTINFO_IUNKNOWN) {
      *item = object;
      object->AddRef();
    }
    if (mask & SCRIPTINFO_ITYPEINFO) {
      if (FAILED(object->GetTypeInfo(0, 0, info))) *info = nullptr;
    }
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    EXCEPINFO info{};
    error->GetExceptionInfo(&info);
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    error->GetSourcePosition(&context, &line, &column);
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(info.scode));
    errors.push_back("line " + std::to_string(line + 1) + ": " + code + " " +
                     (info.bstrDescription ? Narrow(info.bstrDescription) : std::string()));
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

  std::vector<std::string> errors;

 private:
  IDispatch* application_;
  Output* output_;
  ULONG refs_ = 1;
};

struct MacroRun {
  HRESULT hr = E_FAIL;
  std::vector<std::string> output;
  std::vector<std::string> errors;
};

// Runs code in the engine of that ProgID with the items App (the running application) and Out.
MacroRun RunMacro(const wchar_t* engine, const std::wstring& code) {
  MacroRun run;
  CLSID clsid;
  if (FAILED(run.hr = CLSIDFromProgID(engine, &clsid))) return run;
  IUnknown* running = nullptr;
  CLSID application;
  if (FAILED(run.hr = CLSIDFromProgID(L"SolidEdge.Application", &application))) return run;
  if (FAILED(run.hr = GetActiveObject(application, nullptr, &running))) return run;
  IDispatch* dispatch = nullptr;
  run.hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  running->Release();
  if (FAILED(run.hr)) return run;
  Output output;
  Site site(dispatch, &output);
  IActiveScript* script = nullptr;
  if (SUCCEEDED(run.hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&script)))) {
    IActiveScriptParse* parse = nullptr;
    run.hr = script->QueryInterface(IID_PPV_ARGS(&parse));
    if (SUCCEEDED(run.hr)) run.hr = script->SetScriptSite(&site);
    if (SUCCEEDED(run.hr)) run.hr = parse->InitNew();
    if (SUCCEEDED(run.hr)) run.hr = script->AddNamedItem(L"App", SCRIPTITEM_ISVISIBLE);
    if (SUCCEEDED(run.hr)) run.hr = script->AddNamedItem(L"Out", SCRIPTITEM_ISVISIBLE);
    if (SUCCEEDED(run.hr)) run.hr = script->SetScriptState(SCRIPTSTATE_STARTED);
    if (SUCCEEDED(run.hr)) {
      EXCEPINFO exception{};
      run.hr = parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE,
                                      nullptr, &exception);
    }
    if (parse) parse->Release();
    script->Close();
    script->Release();
  }
  dispatch->Release();
  run.output = output.lines;
  run.errors = site.errors;
  return run;
}

// The document: two property sets, values of each type a designer's properties hold.
Json MacroScenario(const std::string& fullName) {
  return {
      {"documents",
       {{{"fullName", fullName},
         {"type", 1},
         {"propertySets",
          {{{"name", "Custom"},
            {"properties",
             {{{"name", "Projekt"}, {"value", "P-17"}},
              {{"name", "Stück"}, {"value", 4}},
              {{"name", "Geprüft"}, {"value", true}}}}},
           {{"name", "SummaryInformation"}, {"properties", {{{"name", "Title"}, {"value", "Halter"}}}}}}}}}},
      {"active", 0}};
}

// The same steps in both languages: the document's names and type; every property of every
// set, walked with loop variables; a set by name; the picture with the fourth argument left
// out; the STEP copy named in a variable; the status bar, written and read back.
constexpr wchar_t kVbMacro[] =
    L"Set doc = App.ActiveDocument\n"
    L"Out.Write \"FullName=\" & doc.FullName\n"
    L"Out.Write \"Path=\" & doc.Path\n"
    L"Out.Write \"Name=\" & doc.Name\n"
    L"Out.Write \"Type=\" & doc.Type\n"
    L"Set sets = doc.Properties\n"
    L"For i = 1 To sets.Count\n"
    L"  Set ps = sets.Item(i)\n"
    L"  For j = 1 To ps.Count\n"
    L"    Set p = ps.Item(j)\n"
    L"    Out.Write ps.Name & \".\" & p.Name & \"=\" & p.Value\n"
    L"  Next\n"
    L"Next\n"
    L"Set custom = sets.Item(\"Custom\")\n"
    L"Out.Write \"Projekt=\" & custom.Item(\"Projekt\").Value\n"
    L"Set view = doc.Windows.Item(1).View\n"
    L"picture = doc.Path & \"\\Bild.jpg\"\n"
    L"view.SaveAsImage picture, 8, 4.5, , 100\n"
    L"copy = doc.Path & \"\\Kopie.stp\"\n"
    L"doc.SaveAs copy\n"
    L"App.StatusBar = \"Fertig: \" & picture\n"
    L"Out.Write \"Status=\" & App.StatusBar\n";

constexpr wchar_t kJsMacro[] =
    L"function text(v) { return v === true ? \"Wahr\" : v; }\n"
    L"var doc = App.ActiveDocument;\n"
    L"Out.Write(\"FullName=\" + doc.FullName);\n"
    L"Out.Write(\"Path=\" + doc.Path);\n"
    L"Out.Write(\"Name=\" + doc.Name);\n"
    L"Out.Write(\"Type=\" + doc.Type);\n"
    L"var sets = doc.Properties;\n"
    L"for (var i = 1; i <= sets.Count; i++) {\n"
    L"  var ps = sets.Item(i);\n"
    L"  for (var j = 1; j <= ps.Count; j++) {\n"
    L"    var p = ps.Item(j);\n"
    L"    Out.Write(ps.Name + \".\" + p.Name + \"=\" + text(p.Value));\n"
    L"  }\n"
    L"}\n"
    L"var custom = sets.Item(\"Custom\");\n"
    L"Out.Write(\"Projekt=\" + custom.Item(\"Projekt\").Value);\n"
    L"var view = doc.Windows.Item(1).View;\n"
    L"var picture = doc.Path + \"\\\\Bild.jpg\";\n"
    L"view.SaveAsImage(picture, 8, 4.5, undefined, 100);\n"
    L"var copy = doc.Path + \"\\\\Kopie.stp\";\n"
    L"doc.SaveAs(copy);\n"
    L"App.StatusBar = \"Fertig: \" + picture;\n"
    L"Out.Write(\"Status=\" + App.StatusBar);\n";

struct Engine {
  const wchar_t* progId;
  const wchar_t* code;
  // How the engine passes a variable and an omitted argument, and whether it reads a loop's
  // bound before each pass (JScript's for) or once (VBScript's For ... To).
  bool variablesByReference;
  const char* omitted;
  bool boundEachPass;
};

// The members the macro calls, in order, on the scenario's document (two sets of 3 and 1).
std::vector<std::string> MacroCalls(const Engine& engine) {
  std::vector<std::string> calls = {"ActiveDocument", "FullName", "Path", "Name", "Type", "Properties"};
  auto loop = [&](std::size_t passes, const std::function<void()>& body) {
    calls.push_back("Count");
    for (std::size_t i = 0; i < passes; ++i) {
      body();
      if (engine.boundEachPass) calls.push_back("Count");
    }
  };
  std::size_t set = 0;
  const std::size_t sizes[] = {3, 1};
  loop(2, [&] {
    calls.push_back("Item");
    loop(sizes[set++], [&] { calls.insert(calls.end(), {"Item", "Name", "Name", "Value"}); });
  });
  calls.insert(calls.end(), {"Item", "Item", "Value", "Windows", "Item", "View", "Path", "SaveAsImage",
                             "Path", "SaveAs", "StatusBar", "StatusBar"});
  return calls;
}

class ScriptClient : public ::testing::TestWithParam<Engine> {};

TEST_P(ScriptClient, DesignersMacroRunsToTheEnd) {
  const Engine& engine = GetParam();
  TempFolder temp;
  const std::string folder = temp.Text("Konstruktion");
  const std::string fullName = folder + "\\Halter.par";
  temp.Write("Konstruktion\\Halter.par", "part");
  std::vector<Json> trace;
  MacroRun run;
  {
    Standin host(temp, MacroScenario(fullName));
    ASSERT_TRUE(host.ready());
    {
      // The engine's and the proxies' references all go with the apartment.
      const host::ScopedComInitializer com;
      run = RunMacro(engine.progId, engine.code);
    }
    trace = host.Stop();
  }
  EXPECT_EQ(run.hr, S_OK);
  EXPECT_EQ(run.errors, std::vector<std::string>{});
  const std::string picture = folder + "\\Bild.jpg";
  // VBScript writes True as "Wahr" under the German user locale; the JScript macro says it so.
  const std::vector<std::string> expected = {
      "FullName=" + fullName, "Path=" + folder, "Name=Halter.par",     "Type=1",
      "Custom.Projekt=P-17",  "Custom.Stück=4", "Custom.Geprüft=Wahr", "SummaryInformation.Title=Halter",
      "Projekt=P-17",         "Status=Fertig: " + picture,
  };
  EXPECT_EQ(run.output, expected);

  // Every dispatch call was served, and the picture, the copy and the status text arrived as
  // the engine passed them.
  const Json* image = nullptr;
  const Json* saveAs = nullptr;
  const Json* status = nullptr;
  std::vector<std::string> calls;
  for (const Json& line : trace) {
    if (!line.contains("n")) continue;
    calls.push_back(line.value("name", ""));
    EXPECT_EQ(line["error"], 0) << line.dump();
    if (line.value("name", "") == "SaveAsImage") image = &line;
    if (line.value("name", "") == "SaveAs") saveAs = &line;
    if (line.value("name", "") == "StatusBar" && line["kind"] == "put") status = &line;
  }
  EXPECT_EQ(calls, MacroCalls(engine));
  ASSERT_TRUE(image && saveAs && status);
  Json pictureArg = {{"type", "bstr"}, {"value", picture}};
  if (engine.variablesByReference) pictureArg["byref"] = true;
  EXPECT_EQ((*image)["args"][0], pictureArg);
  EXPECT_EQ((*image)["args"][3], Json({{"type", engine.omitted}}));
  EXPECT_EQ((*image)["args"].size(), 5u);
  Json copyArg = {{"type", "bstr"}, {"value", folder + "\\Kopie.stp"}};
  if (engine.variablesByReference) copyArg["byref"] = true;
  EXPECT_EQ((*saveAs)["args"], Json::array({copyArg}));
  EXPECT_EQ((*status)["args"], Json::array({{{"type", "bstr"}, {"value", "Fertig: " + picture}}}));
  // The engine let go of every reference the macro had.
  EXPECT_EQ(Unreleased(trace), 0);

  // The files are what a reader expects: a JPEG and an ISO 10303-21 file.
  EXPECT_EQ(ReadAll(temp.path() / L"Konstruktion" / L"Bild.jpg").substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(ReadAll(temp.path() / L"Konstruktion" / L"Kopie.stp").substr(0, 13), "ISO-10303-21;");
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptClient,
                         ::testing::Values(Engine{L"VBScript", kVbMacro, true, "missing", false},
                                           Engine{L"JScript", kJsMacro, false, "empty", true}),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return std::string(info.param.progId == std::wstring(L"VBScript") ? "VBScript"
                                                                                             : "JScript");
                         });

// A designer's macro that meets a refusal and goes on: the error's number and text as the host
// raised them; For Each over the documents and a set's properties; the same document reached
// twice is one object.
constexpr wchar_t kVbManners[] =
    L"On Error Resume Next\n"
    L"Set doc = App.ActiveDocument\n"
    L"doc.SaveAs doc.Path & \"\\Fehlt\\Kopie.stp\"\n"
    L"Out.Write \"SaveAs=\" & Hex(Err.Number) & \" \" & Err.Description\n"
    L"Err.Clear\n"
    L"Set p = doc.Properties.Item(\"Custom\").Item(\"Fehlt\")\n"
    L"Out.Write \"Item=\" & Hex(Err.Number)\n"
    L"Err.Clear\n"
    L"For Each d In App.Documents\n"
    L"  Out.Write \"Dokument=\" & d.Name\n"
    L"Next\n"
    L"For Each p In doc.Properties.Item(\"Custom\")\n"
    L"  Out.Write \"Eigenschaft=\" & p.Name\n"
    L"Next\n"
    L"If doc Is App.Documents.Item(1) Then Out.Write \"derselbe\" Else Out.Write \"ein anderer\"\n"
    L"If doc Is App.Documents.Item(2) Then Out.Write \"derselbe\" Else Out.Write \"ein anderer\"\n"
    L"Out.Write \"Fehler=\" & Err.Number\n";

constexpr wchar_t kJsManners[] =
    L"function hex(n) { return (n >>> 0).toString(16).toUpperCase(); }\n"
    L"var doc = App.ActiveDocument;\n"
    L"try { doc.SaveAs(doc.Path + \"\\\\Fehlt\\\\Kopie.stp\"); Out.Write(\"SaveAs=0\"); }\n"
    L"catch (e) { Out.Write(\"SaveAs=\" + hex(e.number) + \" \" + e.description); }\n"
    L"try { doc.Properties.Item(\"Custom\").Item(\"Fehlt\"); Out.Write(\"Item=0\"); }\n"
    L"catch (e) { Out.Write(\"Item=\" + hex(e.number)); }\n"
    L"function each(c, name) {\n"
    L"  try { for (var en = new Enumerator(c); !en.atEnd(); en.moveNext()) Out.Write(name + en.item().Name); }\n"
    L"  catch (e) { Out.Write(\"Enumerator=\" + hex(e.number)); }\n"
    L"}\n"
    L"each(App.Documents, \"Dokument=\");\n"
    L"each(doc.Properties.Item(\"Custom\"), \"Eigenschaft=\");\n"
    L"Out.Write(doc == App.Documents.Item(1) ? \"derselbe\" : \"ein anderer\");\n"
    L"Out.Write(doc == App.Documents.Item(2) ? \"derselbe\" : \"ein anderer\");\n"
    L"Out.Write(\"Fehler=0\");\n";

class ScriptManners : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ScriptManners, ARefusalForEachAndIsAsAMacroUsesThem) {
  TempFolder temp;
  const std::string folder = temp.Text("Konstruktion");
  const std::string fullName = folder + "\\Halter.par";
  temp.Write("Konstruktion\\Halter.par", "part");
  Json scenario = MacroScenario(fullName);
  scenario["documents"].push_back({{"fullName", folder + "\\Welle.par"}, {"type", 1}});
  std::vector<Json> trace;
  MacroRun run;
  {
    Standin host(temp, scenario);
    ASSERT_TRUE(host.ready());
    {
      const host::ScopedComInitializer com;
      run = RunMacro(GetParam() == std::wstring(L"VBScript") ? L"VBScript" : L"JScript", GetParam() ==
                     std::wstring(L"VBScript") ? kVbManners : kJsManners);
    }
    trace = host.Stop();
  }
  EXPECT_EQ(run.hr, S_OK);
  EXPECT_EQ(run.errors, std::vector<std::string>{});
  const bool vb = GetParam() == std::wstring(L"VBScript");
  std::vector<std::string> expected = {
      "SaveAs=80030003 document 35: the folder of \"" + folder + "\\Fehlt\\Kopie.stp\" does not exist",
      "Item=8002000B"};
  if (vb) {
    expected.insert(expected.end(), {"Dokument=Halter.par", "Dokument=Welle.par", "Eigenschaft=Projekt",
                                     "Eigenschaft=Stück", "Eigenschaft=Geprüft"});
  } else {
    // Wine 8's JScript asks for _NewEnum as a method alone, which a type-library server whose
    // _NewEnum is a property refuses: its Enumerator fails (E_INVALIDARG) on every such collection.
    expected.insert(expected.end(), {"Enumerator=80070057", "Enumerator=80070057"});
  }
  expected.insert(expected.end(), {"derselbe", "ein anderer", "Fehler=0"});
  EXPECT_EQ(run.output, expected);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / L"Konstruktion" / L"Fehlt"));
  EXPECT_EQ(Unreleased(trace), 0);  // enumerators and items included
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptManners, ::testing::Values(L"VBScript", L"JScript"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return std::string(info.param == std::wstring(L"VBScript") ? "VBScript" : "JScript");
                         });

}  // namespace
}  // namespace quendal::testing

namespace quendal::testing {
namespace {

// A designer's macro that reads the camera into its variables (by reference, across the
// process), turns the view, puts a camera of its own, and reads the coordinate systems; then it
// writes a flat pattern with Nothing for the objects to orient by.
TEST(ScriptClientCamera, VariablesPassedByReferenceComeBackWithTheCamera) {
  TempFolder temp;
  const std::string folder = temp.Text("Konstruktion");
  temp.Write("Konstruktion\\Deckel.psm", "sheet");
  Json scenario = {{"documents",
                    {{{"fullName", folder + "\\Deckel.psm"},
                      {"type", 4},
                      {"camera", {10, -20, 30, 1, 2, 3, 0, 0, 1, true, 4}},
                      {"coordinateSystemsVisible", false},
                      {"flatPattern", {{"outline", {{0, 0}, {40, 0}, {40, 30}, {0, 30}}},
                                       {"holes", {{{"center", {20, 15}}, {"radius", 3}}}},
                                       {"bends", {{{0, 10}, {40, 10}}}}}}}}},
                   {"active", 0}};
  const std::wstring code =
      L"Dim ex, ey, ez, tx, ty, tz, ux, uy, uz, p, s\n"
      L"Set doc = App.ActiveDocument\n"
      L"Set view = doc.Windows.Item(1).View\n"
      L"view.GetCamera ex, ey, ez, tx, ty, tz, ux, uy, uz, p, s\n"
      L"Out.Write ex & \" \" & ey & \" \" & ez & \" \" & tx & \" \" & ty & \" \" & tz & \" \" & ux & \" \" & uy & "
      L"\" \" & uz & \" \" & CInt(p) & \" \" & s\n"
      L"view.SetCamera 7, 8, 9, 0, 0, 0, 0, 1, 0, False, 2\n"
      L"view.GetCamera ex, ey, ez, tx, ty, tz, ux, uy, uz, p, s\n"
      L"Out.Write ex & \" \" & ey & \" \" & ez & \" \" & CInt(p) & \" \" & s\n"
      L"Out.Write CInt(doc.CoordinateSystems.Visible)\n"
      L"Out.Write doc.FlatPatternModels.Count\n"
      L"doc.Models.SaveAsFlatDXFEx doc.Path & \"\\Deckel.dxf\", Nothing, Nothing, Nothing, True\n";
  std::vector<Json> trace;
  MacroRun run;
  {
    Standin host(temp, scenario);
    ASSERT_TRUE(host.ready());
    {
      const host::ScopedComInitializer com;
      run = RunMacro(L"VBScript", code);
    }
    trace = host.Stop();
  }
  EXPECT_EQ(run.hr, S_OK);
  EXPECT_EQ(run.errors, std::vector<std::string>{});
  EXPECT_EQ(run.output, (std::vector<std::string>{"10 -20 30 1 2 3 0 0 1 -1 4", "7 8 9 0 2", "0", "1"}));
  const Json* get = nullptr;
  for (const Json& line : trace) {
    if (line.value("name", "") == "GetCamera" && !get) get = &line;
  }
  ASSERT_TRUE(get);
  // A script's variables: VARIANTs by reference, empty before the first call.
  EXPECT_EQ((*get)["args"][0], Json({{"type", "empty"}, {"byref", true}}));
  EXPECT_EQ((*get)["byrefOut"][2], Json({{"type", "r8"}, {"value", 30.0}, {"byref", true}}));
  // The Windows host writes the flat pattern as the other face does.
  const std::string dxf = ReadAll(temp.path() / L"Konstruktion" / L"Deckel.dxf");
  EXPECT_NE(dxf.find("AC1015"), std::string::npos);
  EXPECT_NE(dxf.find("LWPOLYLINE"), std::string::npos);
  EXPECT_NE(dxf.find("Biegelinien"), std::string::npos);
  // With QUENDAL_DXF_OUT set the file is left there for ezdxf on the Linux side to read.
  if (const char* out = std::getenv("QUENDAL_DXF_OUT")) {
    std::ofstream(std::filesystem::path(Widen(out)), std::ios::binary) << dxf;
  }
}

}  // namespace
}  // namespace quendal::testing
