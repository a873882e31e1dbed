// A host that stops answering in the middle of the attachment, with the deadlines shortened: the
// run ends at that call with the lost-host message, and nothing more goes to the host. A call
// answered with a number that means the host is gone ends the run the same way; any other failure
// is that step's own.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "host/error_numbers.h"
#include "host/host_link.h"
#include "host/host_session.h"
#include "host/wire.h"
#include "host_fixture.h"
#include "messages/end_run_undo.h"
#include "messages/messages.h"
#include "run/run.h"
#include "support/runtime_folder.h"
#include "support/temp_files.h"
#include "support/test_platform.h"
#include "support/unresponsive_host.h"

namespace quendal::testing {
namespace {

namespace wire = host::wire;

std::string ReplyFrame(const wire::Reply& reply) {
  std::string payload;
  EXPECT_TRUE(wire::EncodeReply(reply, payload));
  return wire::FrameHeader(static_cast<std::uint32_t>(payload.size())) + payload;
}

TEST(LostHostTest, AReplyPastItsDeadlineEndsTheRunAtThatCall) {
  TempFolder temp;
  TestPlatform platform;
  host::SessionTimes times;
  times.posix = {std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                 std::chrono::milliseconds(300)};
  host::HostSession session(platform, times);
  // The attachment, the probe and the flag are answered; the active document a byte every 100 ms.
  UnresponsiveHost slow(
      temp.path() / "runtime", UnresponsiveHost::Kind::kTrickles,
      {ReplyFrame({host::kOk, wire::Value::Object(1)}), ReplyFrame({host::kOk, wire::Value::Bool(true)}),
       ReplyFrame({host::kOk, wire::Value()}), ReplyFrame({host::kOk, wire::Value::Object(2)})},
      std::chrono::milliseconds(100));
  ASSERT_TRUE(slow.ready());
  UseRuntimeFolder(temp.path() / "runtime");
  int status = -1;
  HostLink link;
  try {
    AttachHost(session, link);
  } catch (const EndRunCalled& end) {
    status = end.status;
  }
  EXPECT_EQ(status, kExitEndRun);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Die Verbindung zu SOLID EDGE ist abgebrochen.");
  EXPECT_EQ(platform.messages[0].icon, Icon::kCritical);
  EXPECT_EQ(platform.messages[0].caption, "FEHLER in Quendal");
  link = HostLink{};  // nothing is released on a lost connection
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!slow.clientLeftDuringTheSlowAnswer() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(slow.clientLeftDuringTheSlowAnswer());
  EXPECT_EQ(slow.bytesAfterTheSlowAnswer(), 0u);
}

class LostHostNumberTest : public HostFixture {};

// The folder read fails with each number: only the numbers of a host that is gone tell the
// designer the connection broke; the others leave the document's folder unknown.
TEST_F(LostHostNumberTest, OnlyTheNumbersOfAGoneHostEndTheRunAsLost) {
  const std::string lost = "Die Verbindung zu SOLID EDGE ist abgebrochen.";
  const std::string unsaved = "Fehler - Datei noch NICHT gespeichert!";
  const struct {
    const char* label;
    host::HResult error;
    const std::string& message;
  } cases[] = {
      {"RPC_S_SERVER_UNAVAILABLE", host::kServerUnavailable, lost},
      {"RPC_S_CALL_FAILED", host::kCallFailed, lost},
      {"RPC_E_DISCONNECTED", host::kDisconnected, lost},
      {"CO_E_OBJNOTCONNECTED", host::kObjectNotConnected, lost},
      {"RPC_S_CALL_FAILED_DNE", static_cast<host::HResult>(0x800706BF), unsaved},
      {"E_FAIL", host::kFail, unsaved},
      {"DISP_E_EXCEPTION", host::kException, unsaved},
      {"MK_E_UNAVAILABLE", host::kUnavailable, unsaved},
      {"E_ACCESSDENIED", host::kAccessDenied, unsaved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    nlohmann::json scenario = OneDocumentScenario(Document("Proj/Halter.par"), Props({{"Projekt", "P-17"}}));
    scenario["faults"] = {{{"object", "document"}, {"member", 23}, {"error", c.error}}};
    Attach(scenario);
    EXPECT_THROW(Build(), EndRunCalled);
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].text, c.message);
    platform_.messages.clear();
    TearDown();
  }
}

// Work left pending when the host goes (an old picture moved aside) is undone before the
// message is on the screen, not after the designer closes it.
TEST_F(LostHostNumberTest, PendingWorkIsUndoneBeforeTheMessageIsShown) {
  nlohmann::json scenario = OneDocumentScenario(Document("Proj/Halter.par"), Props({{"Projekt", "P-17"}}));
  scenario["faults"] = {{{"object", "document"}, {"member", 23}, {"error", host::kDisconnected}}};
  Attach(scenario);
  bool undone = false;
  std::optional<bool> undoneWhenShown;
  const EndRunUndo pending([&] { undone = true; });
  platform_.onShow = [&] { undoneWhenShown = undone; };
  EXPECT_THROW(Build(), EndRunCalled);
  EXPECT_EQ(undoneWhenShown, std::optional<bool>(true));
  platform_.onShow = nullptr;
}

}  // namespace
}  // namespace quendal::testing
