// Each shape of a late-bound call, sent to a type-library server nobody here wrote (Wine's
// Scripting.FileSystemObject and Scripting.Dictionary, which dispatch through ITypeInfo::Invoke)
// and to the stand-in's COM face: both answer it alike. standin/README.md lists the same rows.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/com_scoped.h"
#include "standin/object_model.h"
#include "standin/scenario.h"
#include "standin/trace.h"
#include "standin/win/com_face_win.h"
#include "tests/win/dispatch_calls_win.h"
#include "tests/win/variants_win.h"
#include "tests/win/win_test_support.h"

namespace quendal::testing {
namespace {

using Microsoft::WRL::ComPtr;

// The two servers are compared by what the call returns alone.
HRESULT Invoke(IDispatch* object, DISPID member, WORD flags, std::vector<VARIANT> positional,
               std::vector<Named> named = {}) {
  return Call(object, member, flags, std::move(positional), std::move(named)).hr;
}

constexpr WORD kMethod = DISPATCH_METHOD, kGet = DISPATCH_PROPERTYGET, kPut = DISPATCH_PROPERTYPUT,
               kPutRef = DISPATCH_PROPERTYPUTREF, kRead = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
// A property put carries its new value as a named argument under this reserved id, not as a
// positional one. The "put" shapes below depend on that difference: the same value sent
// positionally is answered with DISP_E_PARAMNOTFOUND.
constexpr DISPID kPutId = DISPID_PROPERTYPUT;

class DispatchShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scenario's document lives in the temporary folder, so its path differs from run to run
    // and has to be spliced into the JSON text below.
    folder_ = temp_.Text();
    standin::Scenario scenario;
    std::string error;
    const std::string json = R"({"documents": [{"fullName": ")" + Escaped(folder_ + "\\Halter.par") +
                             R"(", "propertySets": [{"name": "Custom", "properties": [
                               {"name": "Projekt", "value": "P-17"}]}]}], "active": 0})";
    ASSERT_TRUE(standin::ParseScenario(json, scenario, error)) << error;
    // The model takes over the scenario but gets only the addresses of writer_ and diagnostics_.
    // Both are members declared before model_, so they are destroyed after it.
    model_ = std::make_unique<standin::ObjectModel>(std::move(scenario), &writer_, &diagnostics_,
                                                    standin::contract::kComByNameBase);
    // running_ receives the reference that NewRunningObject returns. The IDispatch needed for
    // late-bound calls is then asked of it separately.
    host::Adopt(running_, standin::NewRunningObject(*model_, nullptr));
    ASSERT_EQ(running_->QueryInterface(IID_PPV_ARGS(&app_)), S_OK);
    doc_ = Object(app_.Get(), 2);
    ASSERT_TRUE(doc_);
    sets_ = Object(doc_.Get(), 52);
    ASSERT_TRUE(sets_);
    ComPtr<IDispatch> window = Object(Object(doc_.Get(), 48).Get(), 0, {I4(1)});
    ASSERT_TRUE(window);
    view_ = Object(window.Get(), 4);
    ASSERT_TRUE(view_);
    fso_ = Create(L"Scripting.FileSystemObject");
    dictionary_ = Create(L"Scripting.Dictionary");
    ASSERT_TRUE(fso_ && dictionary_);
  }
  void TearDown() override {
    view_.Reset();
    sets_.Reset();
    doc_.Reset();
    app_.Reset();
    running_.Reset();
  }

  // Doubles backslashes so that a Windows path can stand in a JSON string: C:\T becomes C:\\T.
  // Nothing else is escaped, which is enough for quotes too, since Windows allows none in a file
  // name.
  static std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  std::string In(const char* name) const { return folder_ + "\\" + name; }

  // Must stay the first member. Members are destroyed in reverse order, so COM is uninitialized
  // only after the interface pointers declared below have been released.
  const host::ScopedComInitializer com_;
  TempFolder temp_;
  std::string folder_;
  // trace_ has to be declared before writer_, which is constructed from it.
  std::ostringstream trace_, diagnostics_;
  standin::TraceWriter writer_{trace_};
  std::unique_ptr<standin::ObjectModel> model_;
  ComPtr<IUnknown> running_;
  ComPtr<IDispatch> app_, doc_, sets_, view_, fso_, dictionary_;
};

TEST_F(DispatchShapes, BothServersAnswerEachShapeAlike) {
  IDispatch* fso = fso_.Get();
  IDispatch* dictionary = dictionary_.Get();
  IDispatch* app = app_.Get();
  IDispatch* doc = doc_.Get();
  IDispatch* sets = sets_.Get();
  IDispatch* view = view_.Get();
  const DISPID fileName = IdOf(fso, L"GetFileName"), buildPath = IdOf(fso, L"BuildPath"),
               count = IdOf(dictionary, L"Count"), compareMode = IdOf(dictionary, L"CompareMode"),
               stream = IdOf(fso, L"GetStandardStream");
  constexpr DISPID kFullName = 9, kCommand = 79, kStatus = 46, kSaveAs = 35, kSaveImage = 37;
  // Both named arguments of a two-parameter method, the second first.
  const DISPID kFirst = 0, kSecond = 1;
  // Both targets lie directly in the temporary folder. A target in a folder that does not exist
  // would fail with DISP_E_EXCEPTION, as the last test shows, and hide the shape being tested.
  const std::string picture = In("Bild.jpg"), copy = In("Kopie.stp");

  // One row: the same shape as a call to each server, and the single result both must give. The
  // members and values differ between the two sides; only the form of the call has to match.
  struct Shape {
    const char* name;
    std::function<HRESULT()> wine;
    std::function<HRESULT()> standin;
    HRESULT expected;
  };
  // Building the table calls nothing; the lambdas run in the loop below and capture the locals by
  // reference. No row adds an item to the dictionary, which matters because CompareMode can be set
  // only while it is empty.
  const Shape shapes[] = {
      // Flags against the declared kind.
      {"get: method|get", [&] { return Invoke(dictionary, count, kRead, {}); },
       [&] { return Invoke(doc, kFullName, kRead, {}); }, S_OK},
      {"get: get alone", [&] { return Invoke(dictionary, count, kGet, {}); },
       [&] { return Invoke(doc, kFullName, kGet, {}); }, S_OK},
      {"get: method alone", [&] { return Invoke(dictionary, count, kMethod, {}); },
       [&] { return Invoke(doc, kFullName, kMethod, {}); }, DISP_E_MEMBERNOTFOUND},
      {"get: put",
       [&] {
         // The put is well formed, with its value under kPutId, so the refusal comes from the
         // member being read-only and not from the arguments.
         return Invoke(dictionary, count, kPut, {}, {{kPutId, I4(1)}});
       },
       [&] {
         return Invoke(doc, kFullName, kPut, {}, {{kPutId, Text("x")}});
       },
       DISP_E_MEMBERNOTFOUND},
      {"method: get alone", [&] { return Invoke(fso, fileName, kGet, {Text("a\\b")}); },
       [&] { return Invoke(app, kCommand, kGet, {I4(1)}); }, DISP_E_MEMBERNOTFOUND},
      {"method: put without named argument", [&] { return Invoke(fso, fileName, kPut, {Text("a\\b")}); },
       [&] { return Invoke(app, kCommand, kPut, {I4(1)}); }, DISP_E_MEMBERNOTFOUND},
      {"put: named DISPID_PROPERTYPUT",
       [&] {
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, I4(1)}});
       },
       [&] {
         return Invoke(app, kStatus, kPut, {}, {{kPutId, Text("x")}});
       },
       S_OK},
      {"put: put|putref",
       [&] {
         return Invoke(dictionary, compareMode, kPut | kPutRef, {}, {{kPutId, I4(1)}});
       },
       [&] {
         return Invoke(app, kStatus, kPut | kPutRef, {}, {{kPutId, Text("x")}});
       },
       S_OK},
      {"put: without named argument", [&] { return Invoke(dictionary, compareMode, kPut, {I4(1)}); },
       [&] { return Invoke(app, kStatus, kPut, {Text("x")}); }, DISP_E_PARAMNOTFOUND},
      {"put: no value", [&] { return Invoke(dictionary, compareMode, kPut, {}); },
       [&] { return Invoke(app, kStatus, kPut, {}); }, DISP_E_PARAMNOTFOUND},
      {"put: putref alone",
       [&] {
         return Invoke(dictionary, compareMode, kPutRef, {}, {{kPutId, I4(1)}});
       },
       [&] {
         return Invoke(app, kStatus, kPutRef, {}, {{kPutId, Text("x")}});
       },
       DISP_E_MEMBERNOTFOUND},
      {"read and written: get", [&] { return Invoke(dictionary, compareMode, kRead, {}); },
       [&] { return Invoke(app, kStatus, kRead, {}); }, S_OK},
      {"put: putref alone, no named argument",
       [&] { return Invoke(dictionary, compareMode, kPutRef, {I4(1)}); },
       [&] { return Invoke(app, kStatus, kPutRef, {Text("x")}); }, DISP_E_MEMBERNOTFOUND},
      {"unknown member number", [&] { return Invoke(fso, 12345, kRead, {}); },
       [&] { return Invoke(doc, 12345, kRead, {}); }, DISP_E_MEMBERNOTFOUND},
      // Conversion to the declared type.
      {"32-bit parameter: double 2.0",
       [&] {
         // The numbers differ because each member accepts its own: a compare mode here, a command
         // number on the other side. Both doubles are whole, so the conversion to 32 bits loses
         // nothing.
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, R8(2.0)}});
       },
       [&] { return Invoke(app, kCommand, kRead, {R8(40229.0)}); }, S_OK},
      {"32-bit parameter: text \"40229\"",
       [&] {
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, Text("1")}});
       },
       [&] { return Invoke(app, kCommand, kRead, {Text("40229")}); }, S_OK},
      {"32-bit parameter: 16-bit number",
       [&] {
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, I2(0)}});
       },
       [&] { return Invoke(app, kCommand, kRead, {I2(11)}); }, S_OK},
      {"32-bit parameter: single 1.0",
       [&] {
         // A single holds whole numbers exactly up to 16777216, so 40229 arrives unchanged on the
         // other side.
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, Of(VT_R4, 1.0)}});
       },
       [&] { return Invoke(app, kCommand, kRead, {Of(VT_R4, 40229.0)}); }, S_OK},
      {"32-bit parameter: byte 1",
       [&] {
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, Of(VT_UI1, 1.0)}});
       },
       [&] { return Invoke(app, kCommand, kRead, {Of(VT_UI1, 11.0)}); }, S_OK},
      {"32-bit parameter: 64-bit number",
       [&] {
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, Of(VT_I8, 1.0)}});
       },
       [&] { return Invoke(app, kCommand, kRead, {Of(VT_I8, 40229.0)}); }, S_OK},
      {"32-bit parameter: text \"abc\"",
       [&] {
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, Text("abc")}});
       },
       [&] { return Invoke(app, kCommand, kRead, {Text("abc")}); }, DISP_E_TYPEMISMATCH},
      {"text parameter: a number", [&] { return Invoke(fso, fileName, kRead, {I4(40229)}); },
       [&] {
         return Invoke(app, kStatus, kPut, {}, {{kPutId, I4(40229)}});
       },
       S_OK},
      {"text parameter: empty", [&] { return Invoke(fso, fileName, kRead, {Empty()}); },
       [&] {
         return Invoke(app, kStatus, kPut, {}, {{kPutId, Empty()}});
       },
       S_OK},
      {"text parameter: null", [&] { return Invoke(fso, fileName, kRead, {Null()}); },
       [&] {
         // Null has no text form and is refused, whereas the empty value of the row before
         // converts to an empty text.
         return Invoke(app, kStatus, kPut, {}, {{kPutId, Null()}});
       },
       DISP_E_TYPEMISMATCH},
      {"required parameter: VT_ERROR PARAMNOTFOUND",
       [&] { return Invoke(fso, fileName, kRead, {Missing()}); },
       [&] { return Invoke(doc, kSaveAs, kRead, {Missing()}); }, DISP_E_TYPEMISMATCH},
      // By reference.
      {"text by reference", [&] { return Invoke(fso, fileName, kRead, {TextByRef("a\\b.par")}); },
       [&] { return Invoke(doc, kSaveAs, kRead, {TextByRef(copy)}); }, S_OK},
      {"VARIANT by reference holding a text",
       [&] { return Invoke(fso, fileName, kRead, {ByRef(Text("a\\b.par"))}); },
       [&] { return Invoke(doc, kSaveAs, kRead, {ByRef(Text(copy))}); }, S_OK},
      {"VARIANT by reference holding a 16-bit number",
       [&] { return Invoke(fso, fileName, kRead, {ByRef(I2(1))}); },
       [&] { return Invoke(sets, 0, kRead, {ByRef(I2(1))}); }, S_OK},
      {"32-bit number by reference",
       [&] {
         // The variant holds only the address of the number, so the server has to read through it
         // before it converts or uses the value.
         return Invoke(dictionary, compareMode, kPut, {}, {{kPutId, I4ByRef(1)}});
       },
       [&] { return Invoke(app, kCommand, kRead, {I4ByRef(40229)}); }, S_OK},
      // Argument counts, optional parameters.
      {"one argument too many",
       [&] {
         return Invoke(fso, fileName, kRead, {Text("a"), Text("b")});
       },
       [&] {
         return Invoke(doc, kSaveAs, kRead, {Text(copy), Text("b")});
       },
       DISP_E_BADPARAMCOUNT},
      {"no argument for a required parameter", [&] { return Invoke(fso, fileName, kRead, {}); },
       [&] { return Invoke(doc, kSaveAs, kRead, {}); }, DISP_E_BADPARAMCOUNT},
      {"optional parameter: VT_ERROR PARAMNOTFOUND",
       [&] {
         // Here DISP_E_EXCEPTION counts as success: it is the member's own failure, so the call
         // got past the check of its arguments with the optional one marked missing. Any other
         // result, S_OK included, becomes E_FAIL and fails the row.
         return Invoke(fso, stream, kRead, {I4(1), Missing()}) == DISP_E_EXCEPTION ? S_OK : E_FAIL;
       },
       [&] {
         return Invoke(view, kSaveImage, kRead, {Text(picture), R8(8), R8(4.5), Missing(), R8(100)});
       },
       S_OK},
      {"optional parameter: VT_EMPTY",
       [&] {
         return Invoke(fso, stream, kRead, {I4(1), Empty()}) == DISP_E_EXCEPTION ? S_OK : E_FAIL;
       },
       [&] {
         // Width and resolution are sent as 16-bit numbers this time, so the row also covers their
         // conversion next to the empty optional argument.
         return Invoke(view, kSaveImage, kRead, {Text(picture), I2(8), R8(4.5), Empty(), I2(100)});
       },
       S_OK},
      // Named arguments on a method (ids from GetIDsOfNames: the parameter's place).
      {"named arguments, the second first",
       [&] {
         // The id gives the parameter's place, so the order of the list does not matter: "N" goes
         // to place 1 and "P" to place 0.
         return Invoke(fso, buildPath, kRead, {}, {{kSecond, Text("N")}, {kFirst, Text("P")}});
       },
       [&] {
         return Invoke(
             view, kSaveImage, kRead, {},
             {{4, R8(100)}, {2, R8(4.5)}, {1, R8(8)}, {0, Text(picture)}});  // the optional one left out
       },
       S_OK},
      {"named argument after positional ones",
       [&] {
         return Invoke(fso, buildPath, kRead, {Text("P")}, {{kSecond, Text("N")}});
       },
       [&] {
         // Positional arguments fill places 0 to 2 and the named one goes to place 4. Place 3
         // stays open, which is allowed because that parameter is optional.
         return Invoke(view, kSaveImage, kRead, {Text(picture), R8(8), R8(4.5)}, {{4, R8(100)}});
       },
       S_OK},
      {"named arguments leaving a required parameter out",
       [&] {
         return Invoke(fso, buildPath, kRead, {}, {{kSecond, Text("N")}});
       },
       [&] {
         // Places 0, 2 and 3 are left open. Only place 0, the file name, is required, and its
         // absence alone makes the call fail.
         return Invoke(view, kSaveImage, kRead, {}, {{1, R8(8)}, {4, R8(100)}});  // no file name
       },
       DISP_E_BADPARAMCOUNT},
      {"named argument naming no parameter",
       [&] {
         return Invoke(fso, buildPath, kRead, {Text("P")}, {{7, Text("N")}});
       },
       [&] {
         return Invoke(doc, kSaveAs, kRead, {}, {{7, Text(copy)}});
       },
       DISP_E_BADPARAMCOUNT},
  };
  // The expectations are not fatal, so one failing row does not hide the rows after it. The
  // message tells which of the two servers strayed.
  for (const Shape& shape : shapes) {
    EXPECT_EQ(shape.wine(), shape.expected) << "Wine's server: " << shape.name;
    EXPECT_EQ(shape.standin(), shape.expected) << "cad-standin: " << shape.name;
  }
  // The one shape they answer differently: Wine applies the arguments of a read that takes none
  // to the result's default member (a number is no collection); the stand-in counts them.
  EXPECT_EQ(Invoke(dictionary, count, kRead, {I4(1)}), DISP_E_NOTACOLLECTION);
  EXPECT_EQ(Invoke(doc, kFullName, kRead, {I4(1)}), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchShapes, NamesAndParameterNamesLookedUpAlike) {
  struct Names {
    IDispatch* object;
    std::vector<const wchar_t*> names;
    HRESULT expected;
    std::vector<DISPID> parameters;  // the ids after the member's
  };
  // Letter case is ignored for members and parameters alike, and a parameter's id is its place:
  // NAME is the second of BuildPath, so 1, and Path the first, so 0. An unknown parameter name
  // fails the whole lookup and leaves DISPID_UNKNOWN in its slot.
  const Names cases[] = {
      {fso_.Get(), {L"buildpath", L"NAME", L"Path"}, S_OK, {1, 0}},
      {view_.Get(), {L"saveasimage", L"RESOLUTION", L"FileName"}, S_OK, {4, 0}},
      {fso_.Get(), {L"BuildPath", L"Bogus"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {view_.Get(), {L"SaveAsImage", L"Bogus"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {fso_.Get(), {L"NoSuchMember"}, DISP_E_UNKNOWNNAME, {}},
      {doc_.Get(), {L"NoSuchMember"}, DISP_E_UNKNOWNNAME, {}},
  };
  for (const Names& c : cases) {
    std::vector<LPOLESTR> names;
    // GetIDsOfNames declares its names as writable pointers although it only reads them, hence the
    // cast.
    for (const wchar_t* n : c.names) names.push_back(const_cast<LPOLESTR>(n));
    // The slots start at a number no case expects, so one the server leaves unwritten shows up as
    // a mismatch.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(c.object->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()),
              c.expected)
        << Narrow(c.names[0]);
    // The member's own id is skipped, since the cases state only the ids of the parameters.
    EXPECT_EQ(std::vector<DISPID>(ids.begin() + 1, ids.end()), c.parameters) << Narrow(c.names[0]);
  }
}

// The type information a script engine or an object browser reads: the dispatch side of the
// interface, with the member names and the optional fourth parameter of the picture writer.
TEST_F(DispatchShapes, TypeInformationDescribesTheInterface) {
  UINT count = 0;
  ASSERT_EQ(view_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(view_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK) << "cad-standin --register first";
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // TKIND_DISPATCH together with the dual flag means a dual interface seen from its dispatch side.
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  info->ReleaseTypeAttr(attr);
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"SaveAsImage")};
  MEMBERID id = 0;
  ASSERT_EQ(info->GetIDsOfNames(name, 1, &id), S_OK);
  EXPECT_EQ(id, 37);
  // GetNames puts the member's name first and its parameters after it, in order. Eight slots are
  // more than the six names expected, so a surplus parameter would be noticed. The caller owns the
  // strings and frees them in the loop below.
  BSTR names[8] = {};
  UINT got = 0;
  ASSERT_EQ(info->GetNames(id, names, 8, &got), S_OK);
  std::vector<std::string> texts;
  for (UINT i = 0; i < got; ++i) {
    texts.push_back(Narrow(names[i]));
    SysFreeString(names[i]);
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"SaveAsImage", "FileName", "Width", "Height", "Style", "Resolution"}));
  // Only the fourth parameter may be left out.
  std::vector<bool> optional;
  TYPEATTR* described = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&described), S_OK);
  // Copied out because the attributes may not be read once they are released.
  const WORD functions = described->cFuncs;
  info->ReleaseTypeAttr(described);
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
    // The loop goes on after a match, so a second function with the same id would lengthen the
    // list of flags and fail the comparison below.
    if (f->memid == id) {
      EXPECT_EQ(f->invkind, INVOKE_FUNC);
      for (SHORT p = 0; p < f->cParams; ++p) {
        optional.push_back((f->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FOPT) != 0);
      }
    }
    info->ReleaseFuncDesc(f);
  }
  // In parameter order: FileName is required, and Width, Height, Style and Resolution are flagged
  // optional.
  EXPECT_EQ(optional, (std::vector<bool>{false, true, true, true, true}));
  ComPtr<ITypeInfo> none;
  EXPECT_EQ(view_->GetTypeInfo(1, LOCALE_USER_DEFAULT, &none), DISP_E_BADINDEX);
}

// More named arguments than arguments is a malformed call, refused before anything is read.
TEST_F(DispatchShapes, MoreNamedArgumentsThanArgumentsIsRefused) {
  VARIANT args[] = {R8(8)};
  DISPID names[] = {0, 1};
  // One argument but two names, set up by hand because the Invoke helper pairs each id with a
  // value and so cannot express this mismatch.
  DISPPARAMS params{args, names, 1, 2};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(view_->Invoke(37, IID_NULL, LOCALE_USER_DEFAULT, kMethod, &params, &result, nullptr, nullptr),
            E_INVALIDARG);
}

// The object's own interface is one COM object with its IUnknown and IDispatch: whichever way
// a client goes round, it comes back to the same pointers.
TEST_F(DispatchShapes, AnInterfaceAndItsIUnknownAreOneObject) {
  IID iid;
  ASSERT_EQ(IIDFromString(L"{DED89DB0-45B6-11CE-B307-0800363A1E02}", &iid), S_OK);
  ComPtr<IUnknown> own, unknown, again, viaDispatch;
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(app_->QueryInterface(iid, reinterpret_cast<void**>(own.GetAddressOf())), S_OK);
  ASSERT_EQ(own->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
  ASSERT_EQ(unknown->QueryInterface(iid, reinterpret_cast<void**>(again.GetAddressOf())), S_OK);
  // COM promises a stable pointer only for IUnknown. This asks for more: the object's own
  // interface must also come back at the same address.
  EXPECT_EQ(again.Get(), own.Get());
  ASSERT_EQ(own->QueryInterface(IID_PPV_ARGS(&dispatch)), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_PPV_ARGS(&viaDispatch)), S_OK);
  EXPECT_EQ(viaDispatch.Get(), unknown.Get());
}

// A member that fails: the server returns DISP_E_EXCEPTION, the number the member raised in
// EXCEPINFO's scode (wCode 0) and a text saying what failed, as Wine's own servers do.
TEST_F(DispatchShapes, AFailingMemberRaisesItsNumberInTheException) {
  // Keeps the outcome of one call as plain values, so that it can be checked after the strings of
  // the EXCEPINFO have been freed.
  struct Raised {
    HRESULT returned;
    SCODE scode;
    WORD wCode;
    std::wstring source, description;
  };
  const auto invoke = [](IDispatch* object, DISPID member, std::vector<VARIANT> positional) {
    // DISPPARAMS expects positional arguments last one first, so the list is turned round.
    std::vector<VARIANT> args(positional.rbegin(), positional.rend());
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    host::ScopedVariant result;
    // Zeroed beforehand, so that fields the server does not fill read as 0 or null. The check of a
    // refused call at the end relies on this.
    EXCEPINFO exception{};
    UINT argError = 0;
    Raised r;
    r.returned = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kRead, &params, result.Get(), &exception,
                                &argError);
    // A server may put off filling in the texts and supply this function instead. It has to run
    // before the fields are read.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    r.scode = exception.scode;
    r.wCode = exception.wCode;
    r.source = exception.bstrSource ? exception.bstrSource : L"";
    r.description = exception.bstrDescription ? exception.bstrDescription : L"";
    // The caller owns these strings. They have been copied above, and SysFreeString accepts a null
    // pointer.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return r;
  };
  // Wine's: a file that is not there (CTL_E_FILENOTFOUND), a key the dictionary does not hold.
  const Raised file = invoke(fso_.Get(), IdOf(fso_.Get(), L"GetFile"), {Text(In("Fehlt.txt"))});
  EXPECT_EQ(file.returned, DISP_E_EXCEPTION);
  EXPECT_EQ(file.scode, static_cast<SCODE>(0x800A0035));
  EXPECT_EQ(file.wCode, 0);
  const Raised key = invoke(dictionary_.Get(), IdOf(dictionary_.Get(), L"Remove"), {Text("Fehlt")});
  EXPECT_EQ(key.returned, DISP_E_EXCEPTION);
  EXPECT_EQ(key.scode, static_cast<SCODE>(0x800A802B));
  EXPECT_EQ(key.wCode, 0);

  // The stand-in's: an index out of range, a missing folder, a picture format it has none for,
  // a fault of the scenario's kind none is raised by (no active document: E_FAIL).
  struct Case {
    IDispatch* object;
    DISPID member;
    std::vector<VARIANT> args;
    SCODE scode;
    std::wstring description;
  };
  // A number out of range and an unknown name raise the same scode and differ only in the
  // description. The view is given a file name alone, since its other parameters are optional, so
  // it is the format that fails.
  const Case cases[] = {
      {sets_.Get(), 0, {I4(99)}, DISP_E_BADINDEX, L"index out of range"},
      {sets_.Get(), 0, {Text("Fehlt")}, DISP_E_BADINDEX, L"no item of that name"},
      {doc_.Get(), 35, {Text(In("Fehlt\\Halter.stp"))}, STG_E_PATHNOTFOUND,
       L"document 35: the folder of \"" + Widen(In("Fehlt\\Halter.stp")) + L"\" does not exist"},
      {view_.Get(), 37, {Text(In("Bild.tif"))}, E_INVALIDARG,
       L"view 37: no picture format for \"" + Widen(In("Bild.tif")) + L"\""},
  };
  for (const Case& c : cases) {
    const Raised r = invoke(c.object, c.member, c.args);
    EXPECT_EQ(r.returned, DISP_E_EXCEPTION) << Narrow(c.description);
    EXPECT_EQ(r.scode, c.scode) << Narrow(c.description);
    EXPECT_EQ(r.wCode, 0);
    EXPECT_EQ(r.source, L"cad-standin");
    EXPECT_EQ(r.description, c.description);
  }
  // The dispatch's own refusals come as they are, with nothing in the exception.
  const Raised refused = invoke(doc_.Get(), 35, {});
  // SaveAs without its required argument is turned down before the member runs. The code is then
  // returned directly, not wrapped in DISP_E_EXCEPTION, and the EXCEPINFO stays as it was zeroed.
  EXPECT_EQ(refused.returned, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(refused.scode, 0);
  EXPECT_EQ(refused.description, L"");
}

}  // namespace
}  // namespace quendal::testing
