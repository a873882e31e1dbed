// The whole run in this process against a real cad-standin that turns calls away, with the wait
// for rejected calls shortened: a host busy for good from any call ends the run at that call with
// its own message, and the run's total wait is bounded as well as each call's.
#include <gtest/gtest.h>

#include "host/host_link.h"
#include "host/host_session.h"
#include "messages/messages.h"
#include "naming/output_base.h"
#include "run/run.h"
#include "settings/settings.h"
#include "support/run_against_standin.h"
#include "support/standin_process.h"
#include "support/test_platform.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

constexpr char kSettings[] =
    "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n"
    "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\n";

const std::string kNotAnswering =
    "SOLID EDGE antwortet nicht.\r\n\r\nSchließen Sie offene Dialoge in SOLID EDGE und starten Sie das Makro "
    "nochmals.";

struct BusyRun {
  int status = -1;
  std::vector<ShownMessage> messages;
  std::vector<std::string> calls;     // the executed (numbered) calls, with their flags
  std::vector<std::string> rejected;  // "object member" of each rejected call
  bool picture = false, step = false;  // a new picture, a STEP copy
  bool oldPicture = false;              // the old picture, as it was
  bool asideLeft = false;               // a moved-aside file left in the folder
};

// One whole run with these busy faults, the deadline and budget given.
BusyRun RunBusy(const json& faults, milliseconds deadline, milliseconds budget) {
  TempFolder temp;
  TestPlatform platform;
  platform.executableFolder = (temp.path() / "Programm").string();
  WriteFile(temp / "Programm/Torvane.ini", kSettings);
  const std::string document = temp / "Konstruktion/Halter.par";
  WriteFile(document, "model");
  // An old picture that Auto=1 replaces: it is never lost, whichever call the host stops at.
  WriteFile(temp / "Konstruktion/Bilder/Halter_par_P-17.jpg", "old picture");
  json scenario = OneDocumentScenario(
      document,
      {{{"name", "Custom"},
        {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}, {{"name", "Leer"}, {"value", nullptr}}}}}});
  scenario["faults"] = faults;
  StandinProcess host(temp.path(), scenario);
  host::SessionTimes times;
  times.retry.callDeadline = deadline;
  if (budget.count() > 0) times.retry.waitBudget = budget;

  BusyRun r;
  // What the ended run still held went with its frames as the end unwound them.
  r.status = RunMainAgainst(host, platform, times);
  r.messages = platform.messages;
  for (const json& e : host.Trace()) {
    if (e.contains("n")) r.calls.push_back(CallWithFlags(e));
    if (e.value("rejected", false))
      r.rejected.push_back(e["object"].get<std::string>() + " " + e["member"].dump());
  }
  const std::string picture = ReadFile(temp / "Konstruktion/Bilder/Halter_par_P-17.jpg");
  r.oldPicture = picture == "old picture";
  r.picture = !picture.empty() && !r.oldPicture;
  for (const auto& e : fs::directory_iterator(temp / "Konstruktion/Bilder")) {
    if (e.path().filename().string().find("quendal-alt") != std::string::npos) r.asideLeft = true;
  }
  r.step = fs::exists(temp / "Konstruktion/Bilder/Halter_par_P-17.stp");
  return r;
}

std::vector<std::string> FirstCalls(std::size_t n) {
  std::vector<std::string> all = TypicalRunCalls("method");
  all.resize(n);
  return all;
}

TEST(BusyRunTest, TheRealWaitsAreOneMinuteACallAndTwoAStretch) {
  TestPlatform platform;
  const host::HostSession session(platform);
  EXPECT_EQ(session.retry().times().callDeadline, milliseconds(60000));
  EXPECT_EQ(session.retry().times().waitBudget, milliseconds(120000));
  EXPECT_EQ(session.retry().times().firstPause, milliseconds(50));
}

// Busy for good from call k: that call alone is waited out, nothing after it is sent, and the
// run ends with the message for a host that does not answer, from the attachment's first call on:
// a host that turns calls away runs, so it is never told as not running. The look-up before the
// coordinate systems, which a busy host still serves, changes nothing.
TEST(BusyRunTest, AHostBusyForGoodFromAnyCallEndsTheRunThere) {
  const std::vector<std::string> typical = TypicalRunCalls("method");
  const int picture = TypicalRunCallNumber("view 37"), step = TypicalRunCallNumber("document 35");
  for (int k = 1; k <= static_cast<int>(typical.size()); ++k) {
    SCOPED_TRACE("busy from call " + std::to_string(k) + ": " + typical[k - 1]);
    const BusyRun r = RunBusy({{{"busy", {{"fromCall", k}}}}}, milliseconds(250), milliseconds(0));
    EXPECT_EQ(r.status, kExitEndRun);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, kNotAnswering);
    EXPECT_EQ(r.messages[0].icon, Icon::kExclamation);
    EXPECT_EQ(r.messages[0].caption, "FEHLER in Quendal");
    EXPECT_EQ(r.calls, FirstCalls(static_cast<std::size_t>(k - 1)));
    ASSERT_GE(r.rejected.size(), 2u);
    EXPECT_EQ(r.rejected, std::vector<std::string>(r.rejected.size(), r.rejected[0]))
        << "one call waited out";
    EXPECT_EQ(r.picture, k > picture);
    EXPECT_EQ(r.oldPicture, k <= picture);
    EXPECT_FALSE(r.asideLeft);
    EXPECT_EQ(r.step, k > step);
  }
}

// Every call turned away 15 times (about 4 s of back-off each): taken while the run's total wait
// stays within its budget, and the run ends at the call that would pass it.
TEST(BusyRunTest, RejectionsAreWaitedOutOnlyWithinTheRunsBudget) {
  const auto fifteenAt = [](std::initializer_list<int> calls) {
    json faults = json::array();
    for (int n : calls) faults.push_back({{"busy", {{"fromCall", n}, {"rejections", 15}}}});
    return faults;
  };
  {
    SCOPED_TRACE("two such calls within a budget of 10 s");
    const BusyRun r = RunBusy(fifteenAt({2, 3}), milliseconds(60000), milliseconds(10000));
    EXPECT_EQ(r.status, kExitNormal);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.calls, TypicalRunCalls("method"));
    EXPECT_EQ(r.rejected.size(), 30u);
    EXPECT_TRUE(r.picture && r.step);
  }
  {
    SCOPED_TRACE("the second such call passes a budget of 6 s");
    const BusyRun r = RunBusy(fifteenAt({2, 3}), milliseconds(60000), milliseconds(6000));
    EXPECT_EQ(r.status, kExitEndRun);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, kNotAnswering);
    EXPECT_EQ(r.calls, FirstCalls(2));
    ASSERT_GT(r.rejected.size(), 15u);
    EXPECT_LT(r.rejected.size(), 30u);
    EXPECT_EQ(r.rejected[0], "application 59");
    EXPECT_EQ(r.rejected.back(), "application 2");
    EXPECT_FALSE(r.picture || r.step);
  }
}

}  // namespace
}  // namespace quendal::testing
