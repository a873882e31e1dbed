// The designer's view across a whole run under Wine: Quendal.exe reads the camera of
// cad-standin.exe's view through the by-reference GetCamera across the processes and puts the
// same values back after the last request.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using nlohmann::json;
using testing::TempFolder;

TEST(WineViewRestore, TheCameraReadAcrossTheProcessesComesBack) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "ISO-10303-21;");
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  const json camera = {10.5, -20.25, 30.0, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0, true, 0.75};
  json scenario = testing::TypicalScenario(document);
  scenario["documents"][0]["camera"] = camera;
  testing::Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  std::string settings = testing::kTypicalSettings;
  settings.insert(settings.find("[JPG]"), "Ansicht=wiederherstellen\r\nProtokoll=%{Dateipfad}\\Protokoll.csv\r\n");
  const testing::QuendalRun run = testing::RunQuendal(testing::InstallQuendal(temp, settings), 60000);
  const std::vector<json> trace = host.Stop();
  EXPECT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());

  // The calls on the view and the coordinate systems, in order.
  std::vector<std::string> calls;
  const json* get = nullptr;
  const json* set = nullptr;
  for (const json& e : trace) {
    if (!e.contains("n")) continue;
    const std::string name = e.value("name", "");
    if (name == "GetCamera") get = &e;
    if (name == "SetCamera") set = &e;
    if (e["object"] == "view" || e["object"] == "coordinateSystems" || e["member"] == 79 || e["member"] == 46) {
      calls.push_back(e["object"].get<std::string>() + " " + (name.empty() ? e["member"].dump() : name) + " " +
                      e["kind"].get<std::string>());
    }
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"view GetCamera call", "coordinateSystems Visible get",
                                             "application StartCommand call", "application StartCommand call",
                                             "coordinateSystems Visible put", "view SaveAsImage call",
                                             "view SetCamera call", "coordinateSystems Visible put",
                                             "application StatusBar put"}));
  ASSERT_TRUE(get && set);
  // Sent as variables (VT_BYREF), filled by the host in the other process, put back by value.
  ASSERT_EQ((*get)["byrefOut"].size(), 11u);
  json back = json::array();
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ((*get)["args"][i]["byref"], true) << i;
    EXPECT_EQ((*get)["byrefOut"][i]["value"], camera[i]) << i;
    back.push_back({{"type", i == 9 ? "bool" : "r8"}, {"value", camera[i]}});
  }
  EXPECT_EQ((*set)["args"], back);
  EXPECT_EQ((*set)["error"], 0);
  const std::string record =
      testing::ReadAll(std::filesystem::path(Widen(temp.Text("Konstruktion\\Protokoll.csv"))));
  EXPECT_NE(record.find(";" + document + ";ausgegeben;"), std::string::npos) << record;
  EXPECT_EQ(record.find("Ansicht nicht"), std::string::npos) << record;
}

}  // namespace
}  // namespace quendal
