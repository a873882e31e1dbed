// The whole run in this process against a real cad-standin that turns calls away, with the
// deadline of a rejected call shortened (60 s in the program).
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "host/call_retry.h"
#include "messages/messages.h"
#include "run/run.h"
#include "support/standin_process.h"
#include "support/temp_files.h"
#include "support/test_platform.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

class ShortRejectedCallDeadline {
 public:
  explicit ShortRejectedCallDeadline(std::chrono::milliseconds deadline) {
    host::SetRejectedCallDeadlineForTesting(deadline);
  }
  ~ShortRejectedCallDeadline() { host::SetRejectedCallDeadlineForTesting({}); }
};

// A host that never takes the picture request again: that call fails after its deadline, every
// later one after its first rejection, and the run ends as with both files refused.
TEST(BusyHostTest, AHostBusyForGoodFailsTheCallAfterItsDeadline) {
  TempFolder temp;
  TestPlatform platform;
  platform.executableFolder = temp / "Programm";
  WriteFile(temp / "Programm/Torvane.ini",
            "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n"
            "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\n");
  const std::string document = temp / "Konstruktion/Halter.par";
  WriteFile(document, "model");
  json scenario = OneDocumentScenario(
      document, {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}});
  scenario["faults"] = {{{"busy", {{"fromCall", TypicalRunCallNumber("view 37")}}}}};
  StandinProcess host(temp.path(), scenario);
  ASSERT_TRUE(host.ready());
  UseRuntimeFolder(host.runtimeFolder());

  int status = -1;
  {
    const ShortRejectedCallDeadline deadline(std::chrono::milliseconds(500));
    try {
      status = RunMain();
    } catch (const EndRunCalled& end) {
      status = end.status;
    }
    std::set_new_handler(nullptr);
  }
  EXPECT_EQ(status, kExitPassMessage);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Fehler bei Speichern Datei: \r\n" +
                                           (temp / "Konstruktion/Bilder/Halter_par_P-17.jpg") + "\r\n" +
                                           (temp / "Konstruktion/Bilder/Halter_par_P-17.stp"));
  EXPECT_EQ(platform.messages[0].icon, Icon::kCritical);
  EXPECT_EQ(platform.messages[0].caption, "Quendal");
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(temp / "Konstruktion")) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), temp.path()).string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"Konstruktion/Halter.par"});
  host.Stop();
  for (const json& call : host.Calls()) {
    EXPECT_FALSE(call["object"] == "view" && call["member"] == 37) << "a rejected call is never executed";
    EXPECT_FALSE(call["object"] == "application" && call["member"] == 46) << "no status text";
  }
}

}  // namespace
}  // namespace quendal::testing
