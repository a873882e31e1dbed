// The gateway's by-reference call through the program's COM transport to the real
// cad-standin.exe in another process: the eleven VT_BYREF doubles and boolean of GetCamera come
// back with the host's camera, and SetCamera puts one.
#include <gtest/gtest.h>
#include <objbase.h>

#include "host/com_scoped.h"
#include "host/host_automation.h"
#include "host/host_session.h"
#include "host/transport_session.h"
#include "tests/support/test_platform.h"
#include "tests/win/e2e/wine_e2e_support.h"

namespace quendal::testing {
namespace {

TEST(ComTransportCamera, OutParametersCrossTheProcess) {
  TempFolder temp;
  TestPlatform platform;
  const std::string folder = temp.Text("Konstruktion");
  temp.Write("Konstruktion\\Halter.par", "part");
  // The camera list follows the argument order of GetCamera: nine doubles at 0 to 8, the boolean
  // at 9, the last double at 10.
  nlohmann::json scenario = {{"documents",
                              {{{"fullName", folder + "\\Halter.par"},
                                {"camera", {10.5, -20.25, 30, 1, 2, 3, 0, 0, 1, true, 0.75}}}}},
                             {"active", 0}};
  Standin standin(temp, scenario);
  ASSERT_TRUE(standin.ready());
  {
    host::HostSession hostSession(platform);
    host::TransportSession session(hostSession);
    host::HostResult<host::HostRef> app = host::ConnectApplication(hostSession);
    ASSERT_TRUE(app.ok()) << std::hex << app.error();
    ASSERT_EQ(host::ProbeApplication(app.value()), host::kOk);
    host::HostResult<host::HostRef> document = host::GetActiveDocument(app.value());
    ASSERT_TRUE(document.ok());
    host::HostResult<host::HostRef> window = host::GetFirstWindow(document.value());
    ASSERT_TRUE(window.ok());
    host::HostResult<host::ViewCamera> camera = host::GetViewCamera(window.value());
    ASSERT_TRUE(camera.ok()) << std::hex << camera.error();
    EXPECT_EQ(camera.value(), (host::ViewCamera{{10.5, -20.25, 30, 1, 2, 3, 0, 0, 1}, true, 0.75}));
    // The boolean and the last double both differ from the seeded camera, so a put that changed
    // nothing would fail the second read.
    const host::ViewCamera mine{{1, 2, 3, 4, 5, 6, 0, 1, 0}, false, 2.5};
    ASSERT_EQ(host::SetViewCamera(window.value(), mine), host::kOk);
    host::HostResult<host::ViewCamera> again = host::GetViewCamera(window.value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), mine);
    host::HostResult<bool> shown = host::GetCoordinateSystemsVisible(document.value());
    ASSERT_TRUE(shown.ok());
    EXPECT_TRUE(shown.value());
  }
  const std::vector<nlohmann::json> trace = standin.Stop();
  const nlohmann::json* get = nullptr;
  for (const nlohmann::json& line : trace) {
    // Keeps the first GetCamera, the read made before the put; the pointer reaches into trace,
    // which must stay unchanged while it is used.
    if (line.value("name", "") == "GetCamera" && !get) get = &line;
  }
  ASSERT_TRUE(get);
  // Sent as VT_BYREF | VT_R8 and VT_BYREF | VT_BOOL.
  EXPECT_EQ((*get)["args"][0], nlohmann::json({{"type", "r8"}, {"value", 0.0}, {"byref", true}}));
  // False although the seeded camera holds true: the trace records what the caller sent in, not
  // the answer written back.
  EXPECT_EQ((*get)["args"][9], nlohmann::json({{"type", "bool"}, {"value", false}, {"byref", true}}));
}

}  // namespace
}  // namespace quendal::testing
