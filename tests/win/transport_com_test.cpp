// The COM transport against the stand-in's COM objects in this process, through the Running
// Object Table: arguments, results and the text conversion by VariantChangeType.
#include <gtest/gtest.h>
#include <objbase.h>

#include <sstream>

#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "host/transport_win.h"
#include "standin/object_model.h"
#include "standin/win/com_face_win.h"
#include "standin/win/registration_win.h"
#include "tests/support/in_memory_host.h"
#include "tests/win/win_test_support.h"

namespace quendal::host {
namespace {

constexpr char kApplication[] = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
constexpr char kDocument[] = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}";
constexpr char kPropertySets[] = "{AED8FE5F-3129-11D1-BC83-0800360E1E02}";
constexpr char kPropertySet[] = "{AED8FE61-3129-11D1-BC83-0800360E1E02}";
constexpr char kProperty[] = "{AED8FE63-3129-11D1-BC83-0800360E1E02}";

// Invokes the member with kReadOrCall, so one helper serves both properties and methods, then
// queries the returned object for iid. A failed call, a result that is no object and a refused
// query all give null, which the caller asserts on.
HostRef GetObject(const HostRef& from, DispId member, std::vector<Value> args, const char* iid) {
  Value result;
  if (from->Invoke(member, kReadOrCall, args, result) != kOk || result.type != ValueType::kObject)
    return nullptr;
  HostRef queried;
  return result.object->Query(iid, queried) == kOk ? queried : nullptr;
}

TEST(ComTransport, PropertyTextsFromVariantChangeType) {
  HostSession hostSession(RealPlatform());
  TransportSession session(hostSession);
  standin::Scenario scenario;
  std::string error;
  ASSERT_TRUE(standin::ParseScenario(R"({"documents": [{"fullName": "C:\\K\\Halter.par", "propertySets": [
      {"name": "Custom", "properties": [{"name": "Projekt", "value": "P-17"}, {"name": "Gewicht", "value": 1.25},
       {"name": "Stueck", "value": -5}, {"name": "Geprueft", "value": true}, {"name": "Leer", "value": null}]}]}],
      "active": 0})",
                                     scenario, error))
      << error;
  quendal::testing::InMemoryHost fake(scenario, "2024-05-01T12:00:00");
  IUnknown* running = standin::NewRunningObject(fake.model(), nullptr);
  DWORD cookie = 0;
  ASSERT_EQ(RegisterActiveObject(running, standin::kStandinClsid, ACTIVEOBJECT_STRONG, &cookie), S_OK);
  {
    // The ProgID may not be registered here; the class id is what the ROT knows.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(GetActiveObject(standin::kStandinClsid, nullptr, &unknown), S_OK);
    unknown->Release();

    HostRef application;
    if (ConnectRunningObject(hostSession, "SolidEdge.Application", kApplication, application) == kOk) {
      HostRef document = GetObject(application, 2, {}, kDocument);
      ASSERT_TRUE(document);
      HostRef sets = GetObject(document, 52, {}, kPropertySets);
      ASSERT_TRUE(sets);
      HostRef set = GetObject(sets, 0, {Value::I2(1)}, kPropertySet);
      ASSERT_TRUE(set);
      // The flags reach the host as sent: the item is declared a method, so get alone is refused.
      {
        const std::vector<Value> one{Value::I2(1)};
        Value item;
        EXPECT_EQ(sets->Invoke(0, InvokeFlags{InvokeFlags::kGet}, one, item), static_cast<HResult>(0x80020003));
        EXPECT_EQ(sets->Invoke(0, InvokeFlags{InvokeFlags::kMethod}, one, item), kOk);
        EXPECT_EQ(sets->Invoke(0, kReadOrCall, one, item), kOk);
      }
      wchar_t locale[LOCALE_NAME_MAX_LENGTH];
      GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
      const bool comma = std::wstring(locale) == L"de-DE";
      struct Case {
        std::int16_t index;
        HResult error;
        std::string text;
      };
      const Case cases[] = {{1, kOk, "P-17"},
                            {2, kOk, comma ? "1,25" : "1.25"},
                            {3, kOk, "-5"},
                            {4, kOk, "-1"},
                            {5, kTypeMismatch, ""}};
      for (const Case& c : cases) {
        HostRef property = GetObject(set, 0, {Value::I2(c.index)}, kProperty);
        ASSERT_TRUE(property);
        std::string text;
        EXPECT_EQ(property->GetAsText(2, text), c.error) << c.index;
        if (c.error == kOk) {
          EXPECT_EQ(text, c.text) << c.index;
        }
      }
    } else {
      GTEST_SKIP() << "SolidEdge.Application is not registered in this prefix (cad-standin --register)";
    }
  }
  RevokeActiveObject(cookie, nullptr);
  CoDisconnectObject(running, 0);
  running->Release();
}

// What a failed Invoke stands for, in each form a server gives it: the number itself; a
// DISP_E_EXCEPTION with the number in scode; one whose exception is filled in only when asked
// (pfnDeferredFillIn); one with an application's code in wCode. Each number the program tells
// apart means the same in every form; the texts come with the exception and are freed.
HRESULT STDAPICALLTYPE FillInBadIndex(EXCEPINFO* exception) {
  exception->scode = DISP_E_BADINDEX;
  exception->bstrDescription = SysAllocString(L"später: kein solches Element");
  exception->bstrSource = SysAllocString(L"Server");
  exception->pfnDeferredFillIn = nullptr;
  return S_OK;
}

TEST(ComTransport, EitherFormOfAnErrorIsTheSameNumber) {
  const HResult numbers[] = {kBadIndex,    kTypeMismatch,     kUnknownName, kMemberNotFound,
                             kServerUnavailable, kDisconnected, kCallFailed,  kObjectNotConnected,
                             kCallRejected, kFail,            kAccessDenied, kPathNotFound};
  for (HResult number : numbers) {
    SCOPED_TRACE(number);
    EXCEPINFO none{};
    const HostError bare = RaisedException(number, none);
    EXPECT_EQ(bare.number(), number);
    EXPECT_EQ(bare.description(), "");
    EXCEPINFO raised{};
    raised.scode = number;
    raised.bstrSource = SysAllocString(L"Server");
    raised.bstrDescription = SysAllocString(L"Größe außerhalb");
    const HostError fromScode = RaisedException(DISP_E_EXCEPTION, raised);
    EXPECT_EQ(fromScode.number(), number);
    EXPECT_EQ(fromScode.description(), "Größe außerhalb");
    EXPECT_EQ(raised.bstrSource, nullptr);
    EXPECT_EQ(raised.bstrDescription, nullptr);
  }
  EXCEPINFO deferred{};
  deferred.pfnDeferredFillIn = &FillInBadIndex;
  const HostError late = RaisedException(DISP_E_EXCEPTION, deferred);
  EXPECT_EQ(late.number(), kBadIndex);
  EXPECT_EQ(late.description(), "später: kein solches Element");
  // An application's own code: 0x80040200 + wCode, the last ones all 0x8004FFFF.
  for (const auto& [wCode, number] : {std::pair<WORD, HResult>{1001, static_cast<HResult>(0x800405E9)},
                                      std::pair<WORD, HResult>{0xFE00, static_cast<HResult>(0x8004FFFF)}}) {
    EXCEPINFO coded{};
    coded.wCode = wCode;
    EXPECT_EQ(RaisedException(DISP_E_EXCEPTION, coded).number(), number);
  }
  // Neither filled in: the exception stays what it is.
  EXCEPINFO empty{};
  EXPECT_EQ(RaisedException(DISP_E_EXCEPTION, empty).number(), kException);
}

}  // namespace
}  // namespace quendal::host
