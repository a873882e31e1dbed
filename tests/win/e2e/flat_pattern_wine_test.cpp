// A sheet-metal part's flat pattern under Wine: Quendal.exe asks cad-standin.exe through COM
// (FlatPatternModels.Count, then Models.SaveAsFlatDXFEx with the DXF's name) and the host writes
// the file. With QUENDAL_FLAT_PATTERN_OUT set, the file is copied there for the Linux side, which
// reads it back with ezdxf (read_flat_pattern.py, the test after this one).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/win_test_support.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

TEST(WineFlatPattern, TheRequestCarriesTheDxfsNameAndTheHostWritesIt) {
  TempFolder temp;
  temp.Write("Konstruktion\\Deckel.psm", "model");
  json scenario = TypicalScenario(temp.Text("Konstruktion\\Deckel.psm"));
  scenario["documents"][0]["type"] = 4;
  scenario["documents"][0]["flatPattern"] = {
      {"outline", {{0, 0}, {120, 0}, {120, 156.713273}, {0, 156.713273}}},
      {"holes", {{{"center", {12, 57.356636}}, {"radius", 3}}, {{"center", {108, 57.356636}}, {"radius", 2.5}}}},
      {"bends", {{{0, 14.089159}, {120, 14.089159}}, {{0, 142.624114}, {120, 142.624114}}}}};
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  const testing::QuendalRun run =
      RunQuendal(InstallQuendal(temp, std::string(kTypicalSettings) + "[DXF]\r\nName=%{Basisname}\r\n"), 60000);
  EXPECT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());
  const std::string dxf = temp.Text("Konstruktion\\Bilder\\Deckel.dxf");
  std::vector<std::string> members, requested;
  for (const json& e : host.Stop()) {
    if (!e.contains("n") || !e["member"].is_string()) continue;
    members.push_back(e["member"]);
    if (e["member"] == "SaveAsFlatDXFEx") requested.push_back(e["args"][0]["value"]);
  }
  EXPECT_EQ(members, (std::vector<std::string>{"CoordinateSystems", "FlatPatternModels", "Count", "Models",
                                               "SaveAsFlatDXFEx"}));
  EXPECT_EQ(requested, std::vector<std::string>{dxf});
  const std::wstring written = Widen(dxf);
  ASSERT_NE(GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
  // For the Linux side: the same file under a name it knows.
  wchar_t out[1024];
  const DWORD n = GetEnvironmentVariableW(L"QUENDAL_FLAT_PATTERN_OUT", out, 1024);
  if (n == 0 || n >= 1024) return;
  std::wstring kept(out, n);
  std::replace(kept.begin(), kept.end(), L'/', L'\\');
  EXPECT_TRUE(CopyFileW(written.c_str(), kept.c_str(), FALSE)) << GetLastError();
}

}  // namespace
}  // namespace quendal::testing
