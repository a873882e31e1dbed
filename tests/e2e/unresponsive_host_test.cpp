// The real quendal against hosts that do not answer: each run ends within its deadline with the
// run start's first message, and another client idling at a real host does not hold Quendal up.
#include "support/unresponsive_host.h"

#include <gtest/gtest.h>

#include "support/quendal_process.h"

namespace quendal::testing {
namespace {

constexpr char kSettings[] = "[JPG]\r\nEndung=.jpg\r\n";
constexpr char kNotRunning[] =
    "information: Mirolt, Hinweis\n"
    "  SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
    "Makro nochmals!\n";

class UnresponsiveHostTest : public ::testing::TestWithParam<UnresponsiveHost::Kind> {};

TEST_P(UnresponsiveHostTest, EndsWithinItsDeadlineAsNotRunning) {
  TempFolder temp;
  // A reply announcing 16 bytes, a byte every 10 s: never whole before the attachment's deadline.
  UnresponsiveHost host(temp.path() / "runtime", GetParam(),
                        {std::string("\x10\0\0\0", 4) + std::string(16, 'x')}, std::chrono::seconds(10));
  ASSERT_TRUE(host.ready());
  const std::string settings = kSettings;
  const QuendalRun run = RunQuendal(temp.path() / "Programm", &settings, temp.path() / "runtime",
                                    "de_DE.UTF-8", std::chrono::seconds(10));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.messages, kNotRunning);
}

INSTANTIATE_TEST_SUITE_P(Hosts, UnresponsiveHostTest,
                         ::testing::Values(UnresponsiveHost::Kind::kNeverAccepts,
                                           UnresponsiveHost::Kind::kFullBacklog,
                                           UnresponsiveHost::Kind::kTrickles),
                         [](const auto& info) {
                           switch (info.param) {
                             case UnresponsiveHost::Kind::kNeverAccepts:
                               return "NeverAccepts";
                             case UnresponsiveHost::Kind::kFullBacklog:
                               return "FullBacklog";
                             case UnresponsiveHost::Kind::kTrickles:
                               break;
                           }
                           return "TricklesTheFirstReply";
                         });

// A connection to the host's socket that sends only what it is given.
int ConnectTo(const fs::path& runtime, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = (runtime / "running-objects/SolidEdge.Application").string();
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "cannot reach the host: " << std::strerror(errno);
  }
  return fd;
}

TEST(IdleClientTest, DoesNotHoldUpQuendal) {
  TempFolder temp;
  const std::string document = temp / "Konstruktion/Halter.par";
  WriteFile(document, "model");
  StandinProcess host(temp.path(), OneDocumentScenario(document, nlohmann::json::array()));
  ASSERT_TRUE(host.ready());
  // One client connected and silent, one stopped in the middle of its first message.
  const int silent = ConnectTo(host.runtimeFolder(), "");
  const int halfway = ConnectTo(host.runtimeFolder(), std::string("\x20\0\0\0\x01\x01", 6));
  const std::string settings = kSettings;
  // Bounded well below the old wait for the client before (two minutes).
  const QuendalRun run = RunQuendal(temp.path() / "Programm", &settings, host.runtimeFolder(), "de_DE.UTF-8",
                                    std::chrono::seconds(30));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_TRUE(fs::exists(temp / "Konstruktion/Halter_par.jpg"));
  EXPECT_TRUE(fs::exists(temp / "Konstruktion/Halter_par.stp"));
  ::close(silent);
  ::close(halfway);
}

}  // namespace
}  // namespace quendal::testing
