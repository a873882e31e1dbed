// A host that stops answering in the middle of the attachment, with the deadlines shortened: the
// run ends at that call with the lost-host message, and nothing more goes to the host.
#include <gtest/gtest.h>

#include <thread>

#include "host/host_link.h"
#include "host/transport_posix.h"
#include "host/wire.h"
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
  const host::PosixDeadlines saved = host::CurrentPosixDeadlines();
  host::SetPosixDeadlinesForTesting(
      {std::chrono::milliseconds(300), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
  TempFolder temp;
  TestPlatform platform;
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
    AttachHost(link);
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
  host::SetPosixDeadlinesForTesting(saved);
}

}  // namespace
}  // namespace quendal::testing
