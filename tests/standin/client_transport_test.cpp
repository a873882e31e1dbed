// The POSIX client transport (host/transport_posix.cpp) against the real cad-standin. Linked
// without the rest of the core: the sessions are on the platform below, which serves the one
// platform service the transport uses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <optional>
#include <thread>

#include "host/call_retry.h"
#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "host_process.h"
#include "platform/platform.h"
#include "support/gcc12_restrict.h"
#include "support/in_process_host.h"
#include "support/unresponsive_host.h"

namespace quendal {
namespace {

// Only the decimal separator is asked for (by GetAsText).
class SeparatorPlatform final : public Platform {
 public:
  std::string separator = ",";
  void ShowMessage(const std::string&, Icon, const std::string&) override {}
  [[noreturn]] void EndProcess(int) override { std::abort(); }
  std::string ExecutableFolder() override { return {}; }
  char FolderSeparator() override { return '/'; }
  LocalTime Now() override { return {}; }
  std::string ShortDate(const LocalTime&) override { return {}; }
  std::string TimeText(const LocalTime&) override { return {}; }
  std::string DecimalSeparator() override { return separator; }
  bool CreateFolders(const std::string&) override { return false; }
  std::optional<std::uint32_t> FileAttributes(const std::string&) override { return std::nullopt; }
  bool RemoveFile(const std::string&) override { return false; }
  bool AppendToFile(const std::string&, const std::string&) override { return false; }
  bool RenameFile(const std::string&, const std::string&) override { return false; }
  void SetHidden(const std::string&, bool) override {}
  FolderListing ListFolder(const std::string&, const std::vector<std::string>&, bool) override { return {}; }
};

SeparatorPlatform& ThePlatform() {
  static SeparatorPlatform platform;
  return platform;
}

}  // namespace
}  // namespace quendal

namespace quendal::standin::testing {
namespace {

using host::HostRef;
using host::ValueType;
using nlohmann::json;
namespace h = quendal::host;

constexpr char kProgId[] = "SolidEdge.Application";
constexpr char kApplicationIid[] = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
constexpr char kDocumentIid[] = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}";

// The session the tests' attachments belong to, with the program's times unless a test sets
// others for its length (WithTimes).
std::unique_ptr<h::HostSession>& SessionSlot() {
  static std::unique_ptr<h::HostSession> session = std::make_unique<h::HostSession>(ThePlatform());
  return session;
}
h::HostSession& Session() { return *SessionSlot(); }

class WithTimes {
 public:
  explicit WithTimes(const h::SessionTimes& times) {
    SessionSlot() = std::make_unique<h::HostSession>(ThePlatform(), times);
  }
  ~WithTimes() { SessionSlot() = std::make_unique<h::HostSession>(ThePlatform()); }
};

h::RetryTimes Retry(std::chrono::milliseconds deadline,
                    std::chrono::milliseconds budget = std::chrono::milliseconds(120000)) {
  h::RetryTimes times;
  times.callDeadline = deadline;
  times.waitBudget = budget;
  return times;
}

// Points this process at a runtime folder for the length of a test.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(const fs::path& folder) { setenv("XDG_RUNTIME_DIR", folder.c_str(), 1); }
  ~RuntimeFolder() { unsetenv("XDG_RUNTIME_DIR"); }
};

json Halter() {
  return {{"documents",
           {{{"fullName", "/abs/Halter.par"},
             {"propertySets",
              {{{"name", "Custom"},
                {"properties",
                 {{{"name", "Gewicht"}, {"value", 1.25}},
                  {{"name", "Geprueft"}, {"value", true}},
                  {{"name", "Leer"}, {"value", nullptr}},
                  {{"name", "Roh"}, {"value", {{"bytes", "c3a4ff"}}}}}}}}}}}},
          {"active", 0}};
}

// A started host and this process pointed at it.
class Attached {
 public:
  explicit Attached(const json& scenario, std::vector<std::string> extra = {})
      : files_(scenario),
        runtime_(files_.runtime()),
        process_(files_.Args(std::move(extra)), files_.runtime()) {
    ready_ = process_.WaitReady();
  }
  bool ready() const { return ready_; }
  HostFiles& files() { return files_; }
  HostProcess& process() { return process_; }

 private:
  HostFiles files_;
  RuntimeFolder runtime_;
  HostProcess process_;
  bool ready_ = false;
};

HostRef Get(const HostRef& object, h::DispId member, std::vector<h::Value> args = {}) {
  h::Value v;
  EXPECT_EQ(object->Invoke(member, h::kReadOrCall, args, v), h::kOk) << member;
  EXPECT_EQ(v.type, ValueType::kObject);
  return v.object;
}

TEST(ClientTransportTest, NotRunningIsUnavailable) {
  TempDir dir;
  RuntimeFolder runtime(dir.path());
  HostRef app;
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kUnavailable);  // no folder
  fs::create_directory(dir.path() / "running-objects");
  chmod((dir.path() / "running-objects").c_str(), 0700);
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kUnavailable);  // no socket
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = (dir.path() / "running-objects" / kProgId).string();
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
  }
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app),
            h::kUnavailable);  // nobody listens
  for (const char* bad : {"", ".", "..", "../running-objects/SolidEdge.Application"}) {
    EXPECT_EQ(h::ConnectRunningObject(Session(), bad, kApplicationIid, app), h::kUnavailable) << bad;
  }
  EXPECT_FALSE(app);
}

TEST(ClientTransportTest, RefusesAFolderOthersCouldUse) {
  Attached host(Halter());
  ASSERT_TRUE(host.ready());
  const std::string folder = host.files().folder().string();
  HostRef app;
  // Any bit for group or others is refused, whichever class it is in.
  for (const mode_t mode : {0701, 0710, 0750, 0770}) {
    chmod(folder.c_str(), mode);
    EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kAccessDenied)
        << std::oct << mode;
  }
  chmod(folder.c_str(), 0700);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 0), 0);
    EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kAccessDenied);
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
  }
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  app.reset();
  EXPECT_EQ(host.process().Stop(), 0);
  // Neither refused attempt reached the host.
  EXPECT_EQ(host.files().Trace().size(), 3u);  // query, release, disconnect
}

// Listens on the socket name as another user, as a foreign host squatting there would.
TEST(ClientTransportTest, RefusesAHostOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  TempDir dir;
  RuntimeFolder runtime(dir.path());
  const fs::path folder = dir.path() / "running-objects";
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  const std::string path = (folder / kProgId).string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    if (const int failed = BecomeNobodyKeepingFolderAccess()) _exit(failed);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) _exit(12);
    chmod(path.c_str(), 0666);
    [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
    const int client = accept(fd, nullptr, nullptr);
    char c;
    // Whatever the client sends would be seen here; it must send nothing.
    _exit(client >= 0 && recv(client, &c, 1, 0) == 0 ? 0 : 1);
  }
  close(ready[1]);
  char c = 0;
  const bool listening = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  if (!listening) {
    int status;
    waitpid(pid, &status, 0);
    GTEST_SKIP() << "cannot change user here";
  }
  HostRef app;
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kAccessDenied);
  EXPECT_FALSE(app);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ClientTransportTest, ASessionAsTheHostSeesIt) {
  Attached host(Halter());
  ASSERT_TRUE(host.ready());
  {
    HostRef app;
    ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
    const HostRef raw = Get(app, 2);
    HostRef doc;
    ASSERT_EQ(raw->Query(kDocumentIid, doc), h::kOk);
    ASSERT_TRUE(doc);
    std::string text;
    EXPECT_EQ(doc->GetAsText(9, text), h::kOk);
    EXPECT_EQ(text, "/abs/Halter.par");

    h::DispId id = 0;
    EXPECT_EQ(doc->GetIdOfName("CoordinateSystems", id), h::kOk);
    EXPECT_EQ(id, 1001);
    EXPECT_EQ(doc->GetIdOfName("Nichts", id), h::kUnknownName);
    HostRef none;
    EXPECT_EQ(doc->Query("{00000000-0000-0000-0000-000000000000}", none), h::kNoInterface);
    EXPECT_FALSE(none);

    const h::Value args[] = {h::Value::TextByRef("Bild.jpg"), h::Value::I2(1), h::Value::Missing(),
                             h::Value::Object(raw)};
    h::Value result = h::Value::I4(5);
    EXPECT_EQ(app->Invoke(99, h::kReadOrCall, args, result), h::kMemberNotFound);
    EXPECT_EQ(result.type, ValueType::kEmpty);
  }
  EXPECT_EQ(host.process().Stop(), 0);
  const std::vector<json> trace = host.files().Trace();
  std::vector<json> expected = {
      json::parse(R"({"object": "application", "qi": "{DED89DB0-45B6-11CE-B307-0800363A1E02}", "error": 0})"),
      json::parse(R"({"n": 1, "object": "application", "member": 2, "name": "ActiveDocument", "kind": "get",
                      "flags": ["call", "get"], "args": [], "error": 0})"),
      json::parse(R"({"object": "document", "document": "/abs/Halter.par",
                      "qi": "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}", "error": 0})"),
      json::parse(
          R"({"n": 2, "object": "document", "document": "/abs/Halter.par", "member": 9, "name": "FullName",
                      "kind": "get", "flags": ["call", "get"], "args": [], "error": 0})"),
      json::parse(R"({"object": "document", "document": "/abs/Halter.par", "lookup": "CoordinateSystems",
                      "error": 0})"),
      json::parse(R"({"object": "document", "document": "/abs/Halter.par", "lookup": "Nichts",
                      "error": -2147352570})"),
      json::parse(R"({"object": "document", "document": "/abs/Halter.par",
                      "qi": "{00000000-0000-0000-0000-000000000000}", "error": -2147467262})"),
      json::parse(R"({"n": 3, "object": "application", "member": 99, "kind": "call", "flags": ["call", "get"],
                      "args": [{"type": "bstr", "value": "Bild.jpg", "byref": true}, {"type": "i2", "value": 1},
                               {"type": "missing"}, {"type": "object", "value": 2}], "error": -2147352573})"),
  };
  ASSERT_EQ(trace.size(), expected.size() + 4);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(trace[i], expected[i]) << i;
  // The references go back as the locals end: doc, raw, app; then the connection closes.
  EXPECT_EQ(trace[expected.size()]["release"], true);
  EXPECT_EQ(trace[expected.size()]["object"], "document");
  EXPECT_EQ(trace[expected.size() + 1]["object"], "document");
  EXPECT_EQ(trace[expected.size() + 2]["object"], "application");
  EXPECT_EQ(trace.back(), json::parse(R"({"event": "disconnect", "unreleased": 0})"));
}

TEST(ClientTransportTest, AnObjectHandedBackWithAnErrorIsReleased) {
  json scenario = Halter();
  scenario["faults"] = json::parse(R"([{"object": "document", "member": 52, "withObject": true}])");
  Attached host(scenario);
  ASSERT_TRUE(host.ready());
  {
    HostRef app;
    ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
    const HostRef doc = Get(app, 2);
    h::Value result = h::Value::I4(5);
    // The fault raises E_FAIL, which the transport reads from the exception.
    EXPECT_EQ(doc->Invoke(52, h::kReadOrCall, {}, result), h::kFail);
    EXPECT_EQ(result.type, ValueType::kEmpty);
  }
  EXPECT_EQ(host.process().Stop(), 0);
  // After the failed call: the object it handed back, then doc and app as the locals end.
  const std::vector<json> trace = host.files().Trace();
  ASSERT_EQ(trace.size(), 7u);
  EXPECT_EQ(trace[2].value("member", 0), 52);
  for (std::size_t i = 3; i < 5; ++i) {
    EXPECT_EQ(trace[i],
              json::parse(R"({"object": "document", "document": "/abs/Halter.par", "release": true})"));
  }
  EXPECT_EQ(trace[5]["object"], "application");
  EXPECT_EQ(trace.back(), json::parse(R"({"event": "disconnect", "unreleased": 0})"));
}

TEST(ClientTransportTest, ValuesAsTextUseThePlatformsDecimalSeparator) {
  Attached host(Halter());
  ASSERT_TRUE(host.ready());
  HostRef app;
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  const HostRef set = Get(Get(Get(app, 2), 52), 0, {h::Value::I2(1)});
  struct Case {
    std::int16_t index;
    h::HResult error;
    std::string text;
  };
  QUENDAL_GCC12_RESTRICT_OFF
  for (const std::string separator : {",", "."}) {
    ThePlatform().separator = separator;
    for (const Case& c : {Case{1, h::kOk, "1" + separator + "25"}, Case{2, h::kOk, "-1"},
                          Case{3, h::kTypeMismatch, "unchanged"}, Case{4, h::kOk, "\xc3\xa4\xff"}}) {
      std::string text = "unchanged";
      EXPECT_EQ(Get(set, 0, {h::Value::I2(c.index)})->GetAsText(2, text), c.error) << c.index;
      EXPECT_EQ(text, c.text) << c.index;
    }
  }
  ThePlatform().separator = ",";
  QUENDAL_GCC12_RESTRICT_ON
}

TEST(ClientTransportTest, AnInterfaceTheApplicationDoesNotHave) {
  Attached host(json{{"faults", json::parse(R"([{"object": "document", "qi": true}])")}});
  ASSERT_TRUE(host.ready());
  HostRef app;
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kDocumentIid, app), h::kNoInterface);
  EXPECT_FALSE(app);
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  app.reset();
  EXPECT_EQ(host.process().Stop(), 0);
  const std::vector<json> trace = host.files().Trace();
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_EQ(trace[0]["error"], h::kNoInterface);
  EXPECT_EQ(trace[1], json::parse(R"({"event": "disconnect", "unreleased": 0})"));
}

// Windows sends a call again at once when the message filter asks for less than 100 ms, so the
// filter's pause starts there; past the deadline it gives the call up.
TEST(ClientTransportTest, TheMessageFilterPausesAtLeast100MsAndGivesUpAtTheDeadline) {
  h::CallRetry retry(Retry(std::chrono::milliseconds(2000)));
  const std::pair<int, std::optional<int>> cases[] = {
      {0, 100}, {150, 100}, {400, 200}, {1500, 500}, {2000, std::nullopt}, {5000, std::nullopt}};
  for (const auto& [elapsed, pause] : cases) {
    const std::optional<std::chrono::milliseconds> got =
        retry.FilterRetryPause(std::chrono::milliseconds(elapsed));
    EXPECT_EQ(got.has_value(), pause.has_value()) << elapsed << " ms";
    if (got && pause) {
      EXPECT_EQ(got->count(), *pause) << elapsed << " ms";
    }
  }
}

// On Windows the filter's pauses happen inside one attempt of the call: they count against the
// run's budget all the same, so a host that takes each call only after a long wait in the filter
// is waited out once the budget is spent.
TEST(ClientTransportTest, TheFiltersPausesCountAgainstTheRunsBudget) {
  h::CallRetry retry(Retry(std::chrono::milliseconds(60000), std::chrono::milliseconds(500)));
  // One attempt as COM makes it: the filter asked until it gives up, then the host takes the call
  // (when the filter did not give up) or the call ends rejected.
  auto attempt = [&retry] {
    for (int elapsed = 0;; elapsed += 100) {
      const std::optional<std::chrono::milliseconds> pause =
          retry.FilterRetryPause(std::chrono::milliseconds(elapsed));
      if (!pause) return h::kCallRejected;
      if (elapsed >= 300) return h::kOk;
      std::this_thread::sleep_for(*pause);
    }
  };
  EXPECT_EQ(retry.SendWhileRejected(attempt), h::kOk);  // about 300 ms of pauses
  EXPECT_FALSE(retry.WaitedOut());
  EXPECT_EQ(retry.SendWhileRejected(attempt), h::kCallRejected);  // the 200 ms left run out
  EXPECT_TRUE(retry.WaitedOut());
}

// An attempt whose filter pauses end in a rejection, then one the host takes: the pauses are
// counted once. Counted twice, the second call would find 800 ms less of the budget and be
// waited out before the host takes it. About 400 ms of margin either way.
TEST(ClientTransportTest, TheFiltersPausesOfARejectedAttemptCountOnce) {
  h::CallRetry retry(Retry(std::chrono::milliseconds(60000), std::chrono::milliseconds(2700)));
  // An attempt as COM makes it, the filter asked for a pause until `pauses` have passed or it
  // gives up; then the attempt ends with `after`.
  auto attempt = [&retry](int pauses, h::HResult after) {
    for (int i = 0; i < pauses; ++i) {
      const std::optional<std::chrono::milliseconds> pause =
          retry.FilterRetryPause(std::chrono::milliseconds(0));
      if (!pause) return h::kCallRejected;
      std::this_thread::sleep_for(*pause);
    }
    return after;
  };
  int tries = 0;
  // About 1200 ms in all: 800 ms of the filter's pauses, rejected, 400 ms of back-off, taken.
  EXPECT_EQ(retry.SendWhileRejected([&] { return ++tries == 1 ? attempt(8, h::kCallRejected) : h::kOk; }),
            h::kOk);
  EXPECT_EQ(tries, 2);
  // About 1500 ms are left (700 ms when counted twice); the host takes this call after 1200 ms.
  EXPECT_EQ(retry.SendWhileRejected([&] { return attempt(12, h::kOk); }), h::kOk);
  EXPECT_FALSE(retry.WaitedOut());
}

// The pause before a rejected call is sent again grows with the time waited, between its bounds.
TEST(ClientTransportTest, TheBackOffRisesFrom50To500Ms) {
  const std::pair<int, int> cases[] = {{0, 50},    {99, 50},    {101, 50},   {240, 120},
                                       {999, 499}, {1001, 500}, {60000, 500}};
  for (const auto& [elapsed, pause] : cases) {
    EXPECT_EQ(h::CallRetry().BackOff(std::chrono::milliseconds(elapsed)).count(), pause) << elapsed << " ms";
  }
}

// The last pause is cut to the time the call has left, rounded up to a whole millisecond.
TEST(ClientTransportTest, TheLastPauseIsCutToTheTimeLeft) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  const struct {
    int elapsed;
    std::chrono::nanoseconds left;
    int pause;
  } cases[] = {{1050, milliseconds(50), 50},
               {1050, milliseconds(800), 500},
               {0, milliseconds(30), 30},
               {200, microseconds(1), 1},
               {200, microseconds(1500), 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(h::CallRetry().Pause(milliseconds(c.elapsed), c.left).count(), c.pause)
        << c.elapsed << " ms waited, " << c.left.count() << " ns left";
  }
}

// A call the host rejects for good fails at its deadline, not before it. Here the first
// rejection comes late, when the next pause would be the longest one and only 50 ms are left.
TEST(ClientTransportTest, ACallRejectedForGoodFailsAtItsDeadline) {
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds deadline(1100);
  h::CallRetry retry(Retry(deadline));
  const Clock::time_point start = Clock::now();
  int attempts = 0;
  const h::HResult error = retry.SendWhileRejected([&] {
    if (++attempts == 1) std::this_thread::sleep_until(start + deadline - std::chrono::milliseconds(50));
    return h::kCallRejected;
  });
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_EQ(error, h::kCallRejected);
  EXPECT_EQ(attempts, 2);
  EXPECT_GE(took, deadline);
}

// A busy host rejects calls without executing them; the transport sends them again until the
// host takes them, or until the call's deadline (shortened here; 60 s in the program).
TEST(ClientTransportTest, CallsABusyHostRejectsAreSentAgainUntilTheDeadline) {
  std::optional<WithTimes> times(std::in_place, h::SessionTimes{Retry(std::chrono::milliseconds(400)), {}});
  Attached host({{"documents", {{{"fullName", "/abs/Halter.par"}}}},
                 {"active", 0},
                 {"faults", json::parse(R"([{"busy": {"fromCall": 2, "rejections": 3}},
                                            {"busy": {"fromCall": 4}}])")}});
  ASSERT_TRUE(host.ready());
  HostRef app;
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  HostRef doc = Get(app, 2);
  std::string text;
  EXPECT_EQ(doc->GetAsText(9, text), h::kOk);  // rejected three times, then taken as call 2
  EXPECT_EQ(text, "/abs/Halter.par");
  h::Value v;
  EXPECT_EQ(app->Invoke(63, h::kReadOrCall, {}, v), h::kOk);            // call 3
  EXPECT_EQ(doc->GetAsText(18, text), h::kCallRejected);                // busy for good from call 4
  EXPECT_EQ(app->Invoke(63, h::kReadOrCall, {}, v), h::kCallRejected);  // sent once: waited out before
  doc.reset();
  app.reset();
  times.reset();
  EXPECT_FALSE(Session().retry().WaitedOut());

  const std::vector<json> trace = host.files().Trace();
  std::vector<json> numbered, rejected;
  for (const json& e : trace) {
    if (e.contains("n")) numbered.push_back(json{e["n"], e["member"]});
    if (e.value("rejected", false)) rejected.push_back(e);
  }
  EXPECT_EQ(numbered, json::parse("[[1, 2], [2, 9], [3, 63]]"));
  ASSERT_GE(rejected.size(), 5u);  // three, then call 4 until its deadline, then call 4 once more
  EXPECT_EQ(rejected[0], json::parse(R"({"object": "document", "document": "/abs/Halter.par", "member": 9,
                                         "rejected": true})"));
  EXPECT_EQ(rejected[2]["member"], 9);
  EXPECT_EQ(rejected[3]["member"], 18);
  EXPECT_EQ(rejected.back(), json::parse(R"({"object": "application", "member": 63, "rejected": true})"));
  EXPECT_EQ(rejected[rejected.size() - 2]["member"], 18);
}

TEST(ClientTransportTest, AfterTheHostDiesEveryCallFailsAtOnce) {
  Attached host({{"documents", {{{"fullName", "/abs/Halter.par"}}}},
                 {"active", 0},
                 {"faults", json::parse(R"([{"exitAtCall": 3}])")}});
  ASSERT_TRUE(host.ready());
  HostRef app;
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  const HostRef doc = Get(app, 2);
  std::string text;
  EXPECT_EQ(doc->GetAsText(9, text), h::kOk);
  EXPECT_EQ(doc->GetAsText(18, text), h::kDisconnected);  // call 3: the host is gone
  EXPECT_EQ(host.process().Wait(), 3);

  h::Value v;
  EXPECT_EQ(app->Invoke(63, h::kReadOrCall, {}, v), h::kDisconnected);
  h::DispId id;
  EXPECT_EQ(doc->GetIdOfName("CoordinateSystems", id), h::kDisconnected);
  HostRef queried;
  EXPECT_EQ(doc->Query(kDocumentIid, queried), h::kDisconnected);
  EXPECT_FALSE(queried);
  // A new host may come up; the old references do not reach it.
  HostProcess second({host.files().scenarioPath()}, host.files().runtime());
  ASSERT_TRUE(second.WaitReady());
  EXPECT_EQ(app->Invoke(63, h::kReadOrCall, {}, v), h::kDisconnected);
  HostRef fresh;
  EXPECT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, fresh), h::kOk);
}

// Deadlines short enough for a test, for its length.
class ShortDeadlines {
 public:
  explicit ShortDeadlines(std::chrono::milliseconds each) : times_(h::SessionTimes{{}, {each, each, each}}) {}

 private:
  WithTimes times_;
};

// Runs call on a thread of its own, so that a call that never returns fails the test instead of
// stopping it; such a call would later write into the caller's frame, so the program ends there.
template <class Call>
void Bounded(Call call) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([call, done] {
    call();
    done->set_value();
  }).detach();
  if (finished.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "a transport call did not return";
    std::fflush(nullptr);
    std::_Exit(1);
  }
}

std::string ReplyFrame(const wire::Reply& reply) {
  std::string payload;
  EXPECT_TRUE(wire::EncodeReply(reply, payload));
  return Framed(payload);
}

TEST(ClientTransportTest, AHostThatDoesNotAttachInTimeIsNotRunning) {
  using Kind = quendal::testing::UnresponsiveHost::Kind;
  ShortDeadlines deadlines(std::chrono::milliseconds(300));
  // The attachment's whole answer a byte every 100 ms: each read is quick, the reply is not.
  const std::string attached = ReplyFrame({h::kOk, wire::Value::Object(1)});
  for (Kind kind : {Kind::kNeverAccepts, Kind::kFullBacklog, Kind::kTrickles}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir dir;
    RuntimeFolder runtime(dir.path());
    quendal::testing::UnresponsiveHost host(dir.path(), kind, {attached}, std::chrono::milliseconds(100));
    ASSERT_TRUE(host.ready());
    h::HResult hr = h::kOk;
    HostRef app;
    Bounded([&] { hr = h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app); });
    EXPECT_EQ(hr, h::kUnavailable);
    EXPECT_FALSE(app);
  }
}

TEST(ClientTransportTest, AReplyNotWholeByItsDeadlineLosesTheHost) {
  ShortDeadlines deadlines(std::chrono::milliseconds(300));
  TempDir dir;
  RuntimeFolder runtime(dir.path());
  quendal::testing::UnresponsiveHost host(
      dir.path(), quendal::testing::UnresponsiveHost::Kind::kTrickles,
      {ReplyFrame({h::kOk, wire::Value::Object(1)}), ReplyFrame({h::kOk, wire::Value::Bool(true)})},
      std::chrono::milliseconds(100));
  ASSERT_TRUE(host.ready());
  HostRef app;
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  h::HResult probe = h::kOk, again = h::kOk;
  Bounded([&] {
    h::Value v;
    probe = app->Invoke(63, h::kReadOrCall, {}, v);
    again = app->Invoke(63, h::kReadOrCall, {}, v);
    app.reset();  // no release goes to a lost host
  });
  EXPECT_EQ(probe, h::kDisconnected);
  EXPECT_EQ(again, h::kDisconnected);
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!host.clientLeftDuringTheSlowAnswer() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(host.clientLeftDuringTheSlowAnswer());
  EXPECT_EQ(host.bytesAfterTheSlowAnswer(), 0u);
}

TEST(ClientTransportTest, OnlyItsOwnObjectsTravelAsArguments) {
  Attached host(Halter());
  ASSERT_TRUE(host.ready());
  HostRef app;
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  // A reference that did not come from this transport: the same model's application, in this process.
  quendal::testing::InProcessHost elsewhere(ThePlatform(), Halter());
  {
    const h::Value args[] = {h::Value::Text("x"), h::Value::Object(elsewhere.Application())};
    h::Value result;
    EXPECT_EQ(app->Invoke(46, h::kPropertyPut, args, result), h::kTypeMismatch);
  }
  EXPECT_EQ(host.files().Trace().size(), 1u);  // nothing was sent for it
  // A null reference is Nothing, which any client may pass: it goes as such.
  const h::Value args[] = {h::Value::Object(HostRef())};
  h::Value result;
  EXPECT_EQ(app->Invoke(46, h::kPropertyPut, args, result), h::kTypeMismatch);
  const std::vector<json> trace = host.files().Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1]["args"], json::parse(R"([{"type": "object", "value": 0}])"));
}

}  // namespace
}  // namespace quendal::standin::testing

namespace quendal::standin::testing {
namespace {

// The in-process host (tests/support/in_process_host.h) stands for the process in the naming and
// export tests; it holds only if one session through either leaves the same trace, call for
// call, with the same answers: references released as they are dropped, one handed back with an
// error released too, and nothing after the host has gone.
TEST(InProcessHostTest, ASessionGoesAsThroughTheProcess) {
  json scenario = Halter();
  scenario["faults"] = json::parse(R"([{"object": "document", "member": 52, "withObject": true},
                                       {"exitAtCall": 7}])");
  const auto session = [](const HostRef& app) {
    std::vector<std::string> answers;
    const auto note = [&](h::HResult hr, const std::string& what) {
      answers.push_back(std::to_string(hr) + " " + what);
    };
    h::Value v;
    note(app->Invoke(2, h::kReadOrCall, {}, v), "active document");
    HostRef doc;
    note(v.object->Query(kDocumentIid, doc), "document interface");
    v = {};
    std::string text;
    note(doc->GetAsText(9, text), text);
    h::DispId id = 0;
    note(doc->GetIdOfName("CoordinateSystems", id), std::to_string(id));
    note(doc->GetIdOfName("Nichts", id), "unknown name");
    HostRef none;
    note(doc->Query("{00000000-0000-0000-0000-000000000000}", none), "no interface");
    note(doc->Invoke(52, h::kReadOrCall, {}, v), "property sets refused");
    const h::Value status[] = {h::Value::Text("Ausdruck gespeichert: x")};
    note(app->Invoke(46, h::kPropertyPut, status, v), "status text");
    const h::Value args[] = {h::Value::TextByRef("Bild.jpg"), h::Value::Object(doc)};
    note(app->Invoke(99, h::kReadOrCall, args, v), "unknown member with a reference");
    const h::Value command[] = {h::Value::I4(40229)};
    note(app->Invoke(79, h::kReadOrCall, command, v), "command");
    note(doc->GetAsText(18, text), "file name at the exit");
    note(app->Invoke(63, h::kReadOrCall, {}, v), "probe after the exit");
    return answers;
  };

  std::vector<std::string> throughProcess, inProcess;
  std::vector<json> processTrace;
  {
    Attached host(scenario);
    ASSERT_TRUE(host.ready());
    HostRef app;
    ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
    throughProcess = session(app);
    app.reset();
    EXPECT_EQ(host.process().Wait(), 3);
    processTrace = host.files().Trace();
  }
  quendal::testing::InProcessHost model(ThePlatform(), scenario);
  {
    HostRef app;
    ASSERT_EQ(model.Connect(kApplicationIid, app), h::kOk);
    inProcess = session(app);
  }
  EXPECT_EQ(inProcess, throughProcess);
  EXPECT_EQ(inProcess.back(), std::to_string(h::kDisconnected) + " probe after the exit");
  EXPECT_EQ(model.Trace(), processTrace);
  EXPECT_EQ(model.Calls().size(), 6u);
}

// A failing member reaches the transport as the number itself, or as DISP_E_EXCEPTION with the
// number and the host's text (how a server that dispatches through its type library gives it):
// each number the program tells apart is the same number either way, and only the exception
// brings a text.
TEST(ClientTransportTest, EitherFormOfAnErrorIsTheSameNumber) {
  const h::HResult numbers[] = {h::kBadIndex,          h::kTypeMismatch, h::kUnknownName,  h::kMemberNotFound,
                                h::kServerUnavailable, h::kDisconnected, h::kCallFailed,   h::kObjectNotConnected,
                                h::kFail,              h::kAccessDenied, h::kPathNotFound, h::kInvalidArgument};
  std::vector<std::string> answers = {ReplyFrame({h::kOk, wire::Value::Object(1)})};
  for (h::HResult number : numbers) {
    answers.push_back(ReplyFrame({number, wire::Value()}));
    wire::Reply raised{h::kException, wire::Value()};
    raised.scode = number;
    raised.description = "view 37: wrong " + std::to_string(number);
    answers.push_back(ReplyFrame(raised));
  }
  // An exception without a number stays what it is.
  answers.push_back(ReplyFrame({h::kException, wire::Value()}));
  answers.push_back(ReplyFrame({h::kOk, wire::Value()}));  // the release
  answers.push_back(ReplyFrame({h::kOk, wire::Value()}));  // never asked for: the one that trickles
  TempDir dir;
  RuntimeFolder runtime(dir.path());
  quendal::testing::UnresponsiveHost host(dir.path(), quendal::testing::UnresponsiveHost::Kind::kTrickles,
                                          answers, std::chrono::milliseconds(1));
  ASSERT_TRUE(host.ready());
  HostRef app;
  ASSERT_EQ(h::ConnectRunningObject(Session(), kProgId, kApplicationIid, app), h::kOk);
  h::Value v;
  for (h::HResult number : numbers) {
    SCOPED_TRACE(number);
    const h::HostError bare = app->Invoke(37, h::kReadOrCall, {}, v);
    EXPECT_EQ(bare.number(), number);
    EXPECT_EQ(bare.description(), "");
    const h::HostError raised = app->Invoke(37, h::kReadOrCall, {}, v);
    EXPECT_EQ(raised.number(), number);
    EXPECT_EQ(raised.description(), "view 37: wrong " + std::to_string(number));
  }
  EXPECT_EQ(app->Invoke(37, h::kReadOrCall, {}, v).number(), h::kException);
  app.reset();
}

}  // namespace
}  // namespace quendal::standin::testing
