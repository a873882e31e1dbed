// A cad-standin.exe under Wine that is busy from Quendal's first call on (a dialog open when the
// designer starts Quendal): told as a host that does not answer, never as one not running.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/win_test_support.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

TEST(WineBusyAttachment, AHostBusyFromTheFirstCallIsToldAsNotAnswering) {
  TempFolder temp;
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  temp.Write("Konstruktion\\Halter.par", "model");
  const std::wstring exe = InstallQuendal(temp, kTypicalSettings);
  json scenario = TypicalScenario(document);
  scenario["faults"] = {{{"busy", {{"fromCall", 1}}}}};
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  // The first call is sent again for its deadline (60 s).
  const QuendalRun run = RunQuendal(exe, 70000);
  EXPECT_EQ(run.status, std::optional<DWORD>(1));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "FEHLER in Quendal");
  EXPECT_EQ(run.boxes[0].text,
            "SOLID EDGE antwortet nicht.\r\n\r\nSchließen Sie offene Dialoge in SOLID EDGE und starten Sie das "
            "Makro nochmals.");
  bool executed = false, rejected = false;
  for (const json& e : host.Stop()) {
    executed = executed || e.contains("n");
    rejected = rejected || e.value("rejected", false);
  }
  EXPECT_FALSE(executed) << "no call was executed";
  EXPECT_TRUE(rejected);
  EXPECT_FALSE(fs::exists(fs::path(Widen(temp.Text("Konstruktion\\Bilder")))));
}

}  // namespace
}  // namespace quendal::testing
