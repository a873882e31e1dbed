// A batch whose host turns away its last status text, in this process against a real cad-standin
// with the wait for rejected calls shortened: the run gives up that text alone, and still shows
// its summary and completes its record.
#include <gtest/gtest.h>

#include "host/host_session.h"
#include "messages/messages.h"
#include "run/run.h"
#include "support/run_against_standin.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

struct BatchEnd {
  int status = -1;
  std::vector<ShownMessage> messages;
  std::vector<json> calls;
  std::string record;
};

// An Offen batch of a written part and one never saved, with a record; busyFrom: the call the
// host turns away from on, for good (0: none).
BatchEnd RunBatch(const TempFolder& temp, int busyFrom) {
  TestPlatform platform;
  platform.executableFolder = (temp.path() / "Programm").string();
  WriteFile(temp / "Programm/Torvane.ini",
            "[Allgemein]\r\nUmfang=Offen\r\nProtokoll=Protokoll.csv\r\n[JPG]\r\nEndung=.jpg\r\nBreite=1\r\n"
            "Höhe=1\r\nDPI=32\r\n");
  fs::remove(temp / "Programm/Protokoll.csv");
  WriteFile(temp / "K/Halter.par", "model");
  json scenario = {{"documents",
                    {{{"fullName", temp / "K/Halter.par"}, {"type", 1}},
                     {{"fullName", temp / "K/Neu.par"}, {"type", 1}, {"saved", false}}}},
                   {"active", 0},
                   {"faults", json::array()}};
  if (busyFrom > 0) scenario["faults"].push_back({{"busy", {{"fromCall", busyFrom}}}});
  StandinProcess host(temp.path(), scenario);
  host::SessionTimes times;
  times.retry.callDeadline = std::chrono::milliseconds(250);
  BatchEnd r;
  r.status = RunMainAgainst(host, platform, times);
  r.messages = platform.messages;
  r.calls = host.Calls();
  r.record = ReadFile(temp / "Programm/Protokoll.csv");
  return r;
}

TEST(BusyBatchEndTest, AHostBusyAtTheLastStatusTextCostsOnlyThatText) {
  TempFolder temp;
  const BatchEnd clean = RunBatch(temp, 0);
  ASSERT_EQ(clean.status, kExitPassMessage);
  ASSERT_FALSE(clean.calls.empty());
  const json& last = clean.calls.back();
  ASSERT_EQ(last["object"], "application");
  ASSERT_EQ(last["member"], 46);
  ASSERT_EQ(clean.messages.size(), 1u);

  const BatchEnd busy = RunBatch(temp, last["n"].get<int>());
  EXPECT_EQ(busy.status, kExitPassMessage);
  // The summary as the run without the busy spell shows it, and no word of a host not answering.
  ASSERT_EQ(busy.messages.size(), 1u);
  EXPECT_EQ(busy.messages[0].text, clean.messages[0].text);
  EXPECT_EQ(busy.messages[0].caption, "Quendal");
  EXPECT_EQ(busy.calls.size(), clean.calls.size() - 1);
  EXPECT_EQ(busy.record, clean.record);
  EXPECT_NE(busy.record.find(temp / "K/Neu.par"), std::string::npos) << busy.record;
}

}  // namespace
}  // namespace quendal::testing
