// The Torvane.ini the ZIP ships, unchanged, on a designer's first run: a saved document without
// any property, under a comma and a point locale.
#include <gtest/gtest.h>

#include "support/picture_size.h"
#include "support/quendal_process.h"

namespace quendal::testing {
namespace {

const fs::path kShippedSettings = fs::path(__FILE__).parent_path() / "../../samples/Torvane.ini";

TEST(ShippedSettings, FirstRunOnADocumentWithoutPropertiesWritesBothFiles) {
  const std::string settings = ReadFile(kShippedSettings);
  ASSERT_FALSE(settings.empty()) << kShippedSettings;
  for (const std::string locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    TempFolder temp;
    const std::string document = temp / "Konstruktion/Halter.par";
    WriteFile(document, "model");
    StandinProcess host(temp.path(), OneDocumentScenario(document, nlohmann::json::array()));
    ASSERT_TRUE(host.ready());
    const QuendalRun run = RunQuendal(temp.path() / "Programm", &settings, host.runtimeFolder(), locale);
    host.Stop();

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messages, "");
    const std::string picture = ReadFile(temp / "Konstruktion/Bilder/Halter_par.jpg");
    EXPECT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(JpegSize(picture), std::make_pair(800, 450));  // 8 x 4.5 inches at 100 DPI
    EXPECT_EQ(ReadFile(temp / "Konstruktion/Bilder/Halter_par.stp").substr(0, 13), "ISO-10303-21;");
    // The file asks for the designer's view back: it is read once and put back once.
    int reads = 0, puts = 0;
    for (const nlohmann::json& c : host.Calls()) {
      reads += c["member"] == "GetCamera";
      puts += c["member"] == "SetCamera";
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(puts, 1);
  }
}

}  // namespace
}  // namespace quendal::testing
