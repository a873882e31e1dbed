// A batch under Wine whose documents are told apart as Windows tells paths apart: without regard
// to letter case. The real Quendal.exe against the real cad-standin.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/typical_run.h"
#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using nlohmann::json;
using testing::TempFolder;

json Document(const std::string& fullName, int type, bool open, const std::string& projekt) {
  return {{"fullName", fullName},
          {"type", type},
          {"open", open},
          {"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", projekt}}}}}}}};
}

// An assembly places one part under two spellings that differ in letter case: one document.
// Two parts whose names differ only in letter case would write one file: the second fails,
// naming it and the first, and nothing of it is requested.
TEST(WineBatchPaths, LetterCaseNamesOneFile) {
  TempFolder temp;
  temp.Write("K\\Rahmen.asm", "model");
  temp.Write("K\\Halter.par", "model");
  temp.Write("K\\Welle.par", "model");
  const std::string halter = temp.Text("K\\Halter.par"), welle = temp.Text("K\\Welle.par");
  json rahmen = Document(temp.Text("K\\Rahmen.asm"), 3, true, "R");
  rahmen["occurrences"] = {halter, temp.Text("K\\HALTER.PAR"), welle};
  const json scenario = {
      {"documents", {rahmen, Document(halter, 1, false, "P-17"), Document(welle, 1, false, "p-17")}},
      {"active", 0},
      {"faults", json::array()}};
  testing::Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  std::string settings = testing::kBatchSettings;
  settings.replace(settings.find("Name=%{Dateiname}_%{Projekt}"), 28, "Name=%{Projekt}");
  const testing::QuendalRun run = testing::RunQuendal(testing::InstallQuendal(temp, settings), 120000);
  EXPECT_EQ(run.status, std::optional<DWORD>(2));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Quendal");
  EXPECT_EQ(run.boxes[0].text, "Nicht ausgegeben: 1 von 3 Dokumenten\r\n\r\n" + welle +
                                   "\r\nAusgabe doppelt: " + temp.Text("K\\Bilder\\p-17.jpg") + " (schon für " +
                                   halter + ")");
  std::vector<std::string> pictures, opened;
  for (const json& e : host.Stop()) {
    if (!e.contains("n")) continue;
    if (e["object"] == "view" && e["member"] == 37) pictures.push_back(e["args"][0]["value"]);
    if (e["object"] == "documents" && e["member"] == 6) opened.push_back(e["args"][0]["value"]);
  }
  EXPECT_EQ(pictures,
            (std::vector<std::string>{temp.Text("K\\Bilder\\R.jpg"), temp.Text("K\\Bilder\\P-17.jpg")}));
  EXPECT_EQ(opened, (std::vector<std::string>{rahmen["fullName"], halter, welle}));
}

}  // namespace
}  // namespace quendal
