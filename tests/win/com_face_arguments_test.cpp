// The stand-in's COM face in this process, for what a client reads back from a refused call: a
// put that does not name its value DISPID_PROPERTYPUT is refused as the standard dispatch refuses
// it, and a conversion that fails names its argument by its place in DISPPARAMS (the last
// argument first, the named ones before the positional ones), as the standard dispatch names it.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/com_scoped.h"
#include "platform/utf8.h"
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

constexpr WORD kPut = DISPATCH_PROPERTYPUT, kRead = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

class ComFaceArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = temp_.Text();
    std::string escaped;
    for (char c : folder) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    picture_ = folder + "\\Bild.jpg";
    standin::Scenario scenario;
    std::string error;
    ASSERT_TRUE(standin::ParseScenario(R"({"documents": [{"fullName": ")" + escaped + R"(\\Halter.par"}], "active": 0})",
                                       scenario, error))
        << error;
    model_ = std::make_unique<standin::ObjectModel>(std::move(scenario), &writer_, &diagnostics_,
                                                    standin::contract::kComByNameBase);
    host::Adopt(running_, standin::NewRunningObject(*model_, nullptr));
    ASSERT_EQ(running_->QueryInterface(IID_PPV_ARGS(&app_)), S_OK);
    ComPtr<IDispatch> doc = Object(app_.Get(), 2);
    ASSERT_TRUE(doc);
    view_ = Object(Object(Object(doc.Get(), 48).Get(), 0, {I4(1)}).Get(), 4);
    ASSERT_TRUE(view_);
    dictionary_ = Create(L"Scripting.Dictionary");
    ASSERT_TRUE(dictionary_);
  }
  void TearDown() override {
    view_.Reset();
    app_.Reset();
    running_.Reset();
  }

  const host::ScopedComInitializer com_;
  TempFolder temp_;
  std::string picture_;
  std::ostringstream trace_, diagnostics_;
  standin::TraceWriter writer_{trace_};
  std::unique_ptr<standin::ObjectModel> model_;
  ComPtr<IUnknown> running_;
  ComPtr<IDispatch> app_, view_, dictionary_;
};

// A put's value is named DISPID_PROPERTYPUT and nothing else: Wine's dictionary, dispatching
// through its type library, and the stand-in refuse a value named otherwise alike, and take it
// named so.
TEST_F(ComFaceArguments, APutsValueIsNamedAsAPut) {
  constexpr DISPID kStatus = 46;
  const DISPID compareMode = IdOf(dictionary_.Get(), L"CompareMode");
  struct Case {
    const char* label;
    DISPID name;
    HRESULT expected;
  };
  const Case cases[] = {
      {"named DISPID_PROPERTYPUT", DISPID_PROPERTYPUT, S_OK},
      {"named as the first parameter", 0, DISP_E_PARAMNOTFOUND},
      {"named as another member", 5, DISP_E_PARAMNOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Call(dictionary_.Get(), compareMode, kPut, {}, {{c.name, I4(1)}}).hr, c.expected);
    EXPECT_EQ(Call(app_.Get(), kStatus, kPut, {}, {{c.name, Text("x")}}).hr, c.expected);
  }
  // Only the accepted put reached the host.
  EXPECT_EQ(model_->StatusText().value_or("(none)"), "x");
}

// A refused conversion names the argument by its place in DISPPARAMS.
TEST_F(ComFaceArguments, AConversionRefusedNamesItsArgumentsPlace) {
  constexpr DISPID kSaveImage = 37;
  struct Case {
    const char* label;
    std::vector<VARIANT> positional;
    std::vector<Named> named;
    UINT place;
  };
  // SaveAsImage(FileName, Width, Height, [Style], Resolution): a text where a number is declared.
  const Case cases[] = {
      {"the width, second of five positional", {Text(picture_), Text("breit"), R8(4.5), Missing(), R8(100)}, {}, 3},
      {"the resolution, last of five positional", {Text(picture_), R8(8), R8(4.5), Missing(), Text("fein")}, {}, 0},
      {"the height, second of two positional before a named one",
       {Text(picture_), R8(8), Text("hoch")},
       {{4, R8(100)}},
       1},
      {"the resolution, named first", {}, {{4, Text("fein")}, {2, R8(4.5)}, {1, R8(8)}, {0, Text(picture_)}}, 0},
      {"the width, named third", {}, {{4, R8(100)}, {2, R8(4.5)}, {1, Text("breit")}, {0, Text(picture_)}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CallAnswer r = Call(view_.Get(), kSaveImage, kRead, c.positional, c.named);
    EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(r.argError, c.place);
  }
}

// Closed, a document's objects answer as disconnected objects do, whatever shape the call has,
// and write nothing.
TEST_F(ComFaceArguments, AClosedDocumentsObjectsAnswerAsDisconnected) {
  constexpr DISPID kSaveImage = 37, kClose = 6, kFullName = 9;
  ComPtr<IDispatch> doc = Object(app_.Get(), 2);
  ASSERT_TRUE(doc);
  ASSERT_EQ(Call(doc.Get(), kClose, DISPATCH_METHOD, {}).hr, S_OK);
  EXPECT_EQ(Call(doc.Get(), kFullName, kRead, {}).hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Call(doc.Get(), kClose, DISPATCH_METHOD, {}).hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Call(view_.Get(), kSaveImage, kRead, {Text(picture_)}).hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Call(view_.Get(), kSaveImage, kRead, {}, {{0, Text(picture_)}}).hr, RPC_E_DISCONNECTED);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(view_->GetTypeInfo(0, 0, info.GetAddressOf()), RPC_E_DISCONNECTED);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(picture_)));
}

}  // namespace
}  // namespace quendal::testing
