// A busy cad-standin.exe under Wine: its message filter rejects incoming calls without executing
// them, and the real Quendal.exe sends each again until the host takes it or its deadline passes.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/typical_run.h"
#include "tests/win/e2e/wine_e2e_support.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

struct BusyRun {
  bool hostReady = false;
  QuendalRun run;
  std::vector<json> trace;
  bool picture = false, step = false;  // written anew
};

BusyRun RunBusy(const json& busy, DWORD limitMs) {
  TempFolder temp;
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  temp.Write("Konstruktion\\Halter.par", "model");
  temp.Write("Konstruktion\\Bilder\\Halter_par_P-17.jpg", "old picture");
  const std::wstring exe = InstallQuendal(temp, kTypicalSettings);
  json scenario = TypicalScenario(document);
  scenario["faults"] = {{{"busy", busy}}};
  BusyRun r;
  {
    Standin host(temp, scenario);
    r.hostReady = host.ready();
    if (r.hostReady) r.run = RunQuendal(exe, limitMs);
    r.trace = host.Stop();
  }
  const std::string picture = ReadAll(fs::path(Widen(temp.Text("Konstruktion\\Bilder\\Halter_par_P-17.jpg"))));
  r.picture = picture.rfind("\xFF\xD8\xFF", 0) == 0;
  r.step = ReadAll(fs::path(Widen(temp.Text("Konstruktion\\Bilder\\Halter_par_P-17.stp")))).rfind("ISO-10303-21;", 0) == 0;
  return r;
}

std::vector<json> Numbered(const std::vector<json>& trace) {
  std::vector<json> calls;
  for (const json& e : trace) {
    if (e.contains("n")) calls.push_back(e);
  }
  return calls;
}

TEST(WineBusyHost, ABusySpellAtAnyStepEndsTheRunNormally) {
  for (const char* at : {"propertySets 1", "view 37", "document 35", "application 46"}) {
    SCOPED_TRACE(at);
    const int n = TypicalRunCallNumber(at);
    const BusyRun r = RunBusy({{"fromCall", n}, {"rejections", 3}}, 60000);
    ASSERT_TRUE(r.hostReady);
    EXPECT_EQ(r.run.status, std::optional<DWORD>(0));
    EXPECT_TRUE(r.run.boxes.empty());
    EXPECT_TRUE(r.picture);
    EXPECT_TRUE(r.step);
    std::vector<std::string> calls;
    int statusTexts = 0;
    for (const json& c : Numbered(r.trace)) {
      calls.push_back(CallWithFlags(c));
      if (c["object"] == "application" && c["member"] == 46 && c["error"] == 0) ++statusTexts;
    }
    EXPECT_EQ(calls, TypicalRunCalls("method"));
    EXPECT_EQ(statusTexts, 1);
    // The message filter sees which object is called, not which member.
    std::vector<std::string> rejected;
    for (const json& e : r.trace) {
      if (e.value("rejected", false)) rejected.push_back(e["object"].get<std::string>());
    }
    const std::string object = std::string(at).substr(0, std::string(at).find(' '));
    EXPECT_EQ(rejected, std::vector<std::string>(3, object));
  }
}

// A host that never takes the status text: that call is sent again for its deadline (60 s), then
// the run ends at once with its own message; the files written before it stand.
TEST(WineBusyHost, AHostBusyForGoodEndsTheRunAfterOneDeadline) {
  const BusyRun r = RunBusy({{"fromCall", TypicalRunCallNumber("application 46")}}, 70000);
  ASSERT_TRUE(r.hostReady);
  EXPECT_EQ(r.run.status, std::optional<DWORD>(1));
  ASSERT_EQ(r.run.boxes.size(), 1u);
  EXPECT_EQ(
      r.run.boxes[0].text,
      "SOLID EDGE antwortet nicht.\r\n\r\nSchließen Sie offene Dialoge in SOLID EDGE und starten Sie das "
      "Makro nochmals.");
  EXPECT_EQ(r.run.boxes[0].caption, "FEHLER in Quendal");
  EXPECT_TRUE(r.picture);
  EXPECT_TRUE(r.step);
  const std::vector<json> calls = Numbered(r.trace);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(CallWithFlags(calls.back()), "document 35 call[call,get](bstr)") << "nothing executed after it";
}

}  // namespace
}  // namespace quendal::testing
