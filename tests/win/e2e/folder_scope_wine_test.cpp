// Every document of a folder under Wine: the real Quendal.exe lists a folder as Windows does
// (hidden files by their attribute, letter case in the order and in the extensions) and has the
// real cad-standin.exe open what is not open, and close only that again.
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

json Sets(const std::string& projekt) {
  return {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", projekt}}}}}};
}

TEST(WineFolderScope, ListsOpensAndClosesAsWindowsNamesTheFiles) {
  TempFolder temp;
  temp.Write("K\\Halter.par", "model");
  temp.Write("K\\anker.PAR", json{{"propertySets", Sets("P-18")}}.dump());
  temp.Write("K\\Versteckt.par", json{{"propertySets", Sets("P-99")}}.dump());
  temp.Write("K\\~$Halter.par", "lock");
  temp.Write("K\\Notiz.txt", "Notiz");
  temp.Write("K\\Unter\\Zapfen.par", json{{"propertySets", Sets("P-20")}}.dump());
  ASSERT_TRUE(SetFileAttributesW(Widen(temp.Text("K\\Versteckt.par")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The open part under the letter case the host gives it, which is not the listing's.
  const std::string halter = temp.Text("K\\HALTER.par");
  const json scenario = {{"documents", {{{"fullName", halter}, {"type", 1}, {"propertySets", Sets("P-17")}}}},
                         {"active", 0},
                         {"faults", json::array()}};
  testing::Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  const std::string settings =
      "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nUmfang=Ordner\r\nUnterordner=1\r\n"
      "[JPG]\r\nName=%{Projekt}\r\nEndung=.jpg\r\nBreite=1\r\nH\xC3\xB6he=1\r\nDPI=32\r\n";
  const testing::QuendalRun run = testing::RunQuendal(testing::InstallQuendal(temp, settings), 120000);
  EXPECT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());
  std::vector<std::string> opened, closed, pictures;
  for (const json& e : host.Stop()) {
    if (!e.contains("n")) continue;
    if (e["object"] == "documents" && e["member"] == 6) opened.push_back(e["args"][0]["value"]);
    if (e["object"] == "document" && e["member"] == 6 && e["error"] == 0) closed.push_back(e["document"]);
    if (e["object"] == "view" && e["member"] == 37) pictures.push_back(e["args"][0]["value"]);
  }
  const std::string anker = temp.Text("K\\anker.PAR"), zapfen = temp.Text("K\\Unter\\Zapfen.par");
  EXPECT_EQ(opened, (std::vector<std::string>{anker, halter, zapfen}));
  EXPECT_EQ(closed, (std::vector<std::string>{anker, zapfen}));
  EXPECT_EQ(pictures, (std::vector<std::string>{temp.Text("K\\Bilder\\P-18.jpg"), temp.Text("K\\Bilder\\P-17.jpg"),
                                                temp.Text("K\\Unter\\Bilder\\P-20.jpg")}));
}

}  // namespace
}  // namespace quendal
