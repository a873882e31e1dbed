// A long batch in this process against a real cad-standin that is busy for a moment again and
// again: each document's pass has a wait budget of its own, so the batch finishes however long
// it is, while a host busy beyond one pass's budget still ends it.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/host_session.h"
#include "messages/messages.h"
#include "run/run.h"
#include "support/run_against_standin.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

constexpr int kDocuments = 150;
// The attachment and the listing of the open documents take about two calls a document; the
// busy spells start after them, every 12 calls, so that each pass (about 20 calls) meets one.
constexpr int kFirstSpell = 2 * kDocuments + 100;
constexpr int kSpellEvery = 12;

struct BusyBatch {
  int status = -1;
  std::vector<ShownMessage> messages;
  int pictures = 0, steps = 0;
  std::size_t rejected = 0;
};

// Every document of an Offen run, the host turning each spell's first call away `rejections`
// times; the session's waits shortened to `budget` per stretch and pauses of 1 ms.
BusyBatch RunBusyBatch(int rejections, milliseconds budget) {
  TempFolder temp;
  TestPlatform platform;
  platform.executableFolder = (temp.path() / "Programm").string();
  WriteFile(temp / "Programm/Torvane.ini",
            "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nUmfang=Offen\r\n"
            "[JPG]\r\nName=%{Dateiname}\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n");
  json documents = json::array();
  for (int i = 1; i <= kDocuments; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Teil%03d.par", i);
    const std::string full = temp / ("Konstruktion/" + std::string(name));
    WriteFile(full, "model");
    documents.push_back({{"fullName", full}, {"open", true}});
  }
  json faults = json::array();
  for (int call = kFirstSpell; call < kFirstSpell + 30 * kDocuments; call += kSpellEvery) {
    faults.push_back({{"busy", {{"fromCall", call}, {"rejections", rejections}}}});
  }
  StandinProcess host(temp.path(), {{"documents", documents}, {"active", 0}, {"faults", faults}});
  host::SessionTimes times;
  times.retry.callDeadline = milliseconds(2000);
  times.retry.waitBudget = budget;
  times.retry.firstPause = milliseconds(1);

  BusyBatch r;
  r.status = RunMainAgainst(host, platform, times);
  r.messages = platform.messages;
  for (int i = 1; i <= kDocuments; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Teil%03d_par", i);
    const std::string base = temp / ("Konstruktion/Bilder/" + std::string(name));
    r.pictures += fs::exists(base + ".jpg");
    r.steps += fs::exists(base + ".stp");
  }
  for (const json& e : host.Trace()) r.rejected += e.value("rejected", false);
  return r;
}

// About 250 spells of 3 ms each: more than half a second of waiting in all, far beyond one
// budget of 150 ms, and a few milliseconds in each pass.
TEST(BusyBatchTest, ABatchOfAnyLengthFinishesOnAHostBusyForAMomentInEachDocument) {
  const BusyBatch r = RunBusyBatch(3, milliseconds(150));
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_TRUE(r.messages.empty()) << r.messages.at(0).text;
  EXPECT_EQ(r.pictures, kDocuments);
  EXPECT_EQ(r.steps, kDocuments);
  EXPECT_GE(r.rejected, static_cast<std::size_t>(3 * kDocuments));
}

// One pass that meets more waiting than its budget still ends the run there, as a host not
// answering: the documents after it are not exported.
TEST(BusyBatchTest, APassBusyBeyondItsOwnBudgetEndsTheRun) {
  const BusyBatch r = RunBusyBatch(200, milliseconds(150));
  EXPECT_EQ(r.status, kExitEndRun);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(
      r.messages[0].text,
      "SOLID EDGE antwortet nicht.\r\n\r\nSchließen Sie offene Dialoge in SOLID EDGE und starten Sie das "
      "Makro nochmals.");
  EXPECT_GT(r.pictures, 0);
  EXPECT_LT(r.pictures, 10);
}

}  // namespace
}  // namespace quendal::testing
