// The real cad-standin process: start, registration, signals, clients good and bad.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "host_process.h"

namespace quendal::standin::testing {
namespace {

using nlohmann::json;

constexpr char kUsageFirstLine[] =
    "usage: cad-standin SCENARIO.json [--trace TRACE.jsonl] [--once] [--drop-silent SECONDS]\n";

json Halter() { return {{"documents", {{{"fullName", "/abs/Halter.par"}}}}, {"active", 0}}; }

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Makes the socket file a dead instance leaves: bound, then closed without removing it.
void LeaveStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
  close(fd);
}

TEST(ProcessTest, HelpAndUsageErrors) {
  TempDir dir;
  Finished help = RunToEnd({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(kUsageFirstLine, 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c :
       {Case{{}, "no scenario file given"}, Case{{"s.json", "--fast"}, "unknown option --fast"},
        Case{{"s.json", "--trace"}, "--trace needs a file name"},
        Case{{"s.json", "--drop-silent", "0"}, "--drop-silent needs a number of seconds"},
        Case{{"s.json", "--drop-silent"}, "--drop-silent needs a number of seconds"},
        Case{{"s.json", "--drop-idle", "-1"}, "--drop-idle needs a number of seconds"},
        Case{{"a.json", "b.json"}, "more than one scenario file given (a.json, b.json)"}}) {
    Finished f = RunToEnd(c.args, dir.path());
    EXPECT_EQ(f.status, 2) << c.message;
    EXPECT_EQ(f.err.rfind("cad-standin: " + c.message + "\n\n" + kUsageFirstLine, 0), 0u) << f.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "running-objects"));
}

TEST(ProcessTest, ScenarioErrorsNameTheFileAndWhatIsWrong) {
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"{\"documents\": [",
       "invalid JSON: parse error at line 1, column 16: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {R"({"documents": [{"fullName": "/a", "open": "yes"}]})", "documents[0].open: must be true or false"},
      {R"({"documents": [{"type": 1}]})", "documents[0]: \"fullName\" is missing"},
      {R"({"documents": [{"fullName": "/a"}], "active": 3})",
       "active: index 3 is out of range (1 documents)"},
      {R"({"faults": [{"exitAt": 3}]})",
       "faults[0]: unknown fault kind: expected \"object\", \"call\", \"exitAtCall\" or \"busy\""},
      {R"({"documents": [{"fullName": "/a", "geometry": 3}]})", "documents[0].geometry: must be a string"},
  };
  for (const Case& c : cases) {
    HostFiles files(json::object());
    WriteFile(files.scenarioPath(), c.text);
    Finished f = RunToEnd(files.Args(), files.runtime());
    EXPECT_EQ(f.status, 1) << c.text;
    EXPECT_EQ(f.err, "cad-standin: " + files.scenarioPath() + ": " + c.message + "\n");
    EXPECT_EQ(f.out, "");
    EXPECT_FALSE(fs::exists(files.folder()));
  }
  HostFiles files(json::object());
  const std::string missing = files.dir() / "nowhere.json";
  Finished f = RunToEnd({missing}, files.runtime());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "cad-standin: " + missing + ": cannot be read\n");
}

TEST(ProcessTest, TraceFileThatCannotBeWritten) {
  HostFiles files(Halter());
  const std::string trace = files.dir() / "fehlt/trace.jsonl";
  Finished f = RunToEnd({files.scenarioPath(), "--trace", trace}, files.runtime());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "cad-standin: cannot write the trace file " + trace + ": No such file or directory\n");
}

// Over the socket: the members by name have the POSIX face's numbers, by-reference arguments
// are served as their values, and a refused argument's position comes back with the error.
TEST(ProcessTest, ServesMembersByNameAndConvertsArguments) {
  HostFiles files(Halter());
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady()) << host.Stderr();
  RawClient client(files.socketPath());
  auto app = client.Connect();
  ASSERT_TRUE(app);
  auto documents = client.Invoke(app->value.object, 21, flags::kReadOrCall);
  ASSERT_TRUE(documents);
  wire::Request lookUp;
  lookUp.type = wire::RequestType::kLookUp;
  lookUp.object = documents->value.object;
  lookUp.text = "COUNT";
  auto count = client.Call(lookUp);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->value, Value::I4(1003));
  EXPECT_EQ(client.Invoke(documents->value.object, 1003, flags::kReadOrCall)->value, Value::I4(1));
  Value index = Value::Text("Halter.par");
  index.byRef = true;
  auto doc = client.Invoke(documents->value.object, 0, flags::kReadOrCall, {index});
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->error, host::kOk);
  Value command = Value::Text("vierzig");
  auto refused = client.Invoke(app->value.object, 79, flags::kCall, {command});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, host::kTypeMismatch);
  EXPECT_EQ(refused->value, Value::I4(0));
  EXPECT_EQ(client.Invoke(app->value.object, 79, flags::kCall, {Value::Text("40229")})->error, host::kOk);
  client.Close();
  EXPECT_EQ(host.Stop(), 0);
  const std::vector<json> trace = files.Trace();
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(trace[3], json::parse(R"({"n": 2, "object": "documents", "member": "Count", "name": "Count",
      "kind": "get", "flags": ["call", "get"], "args": [], "error": 0})"));
}

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, RegistersServesAndEndsCleanly) {
  HostFiles files(Halter());
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady()) << host.Stderr();
  EXPECT_EQ(ModeOf(files.folder()) & 07777, 0700u);
  EXPECT_TRUE(S_ISSOCK(ModeOf(files.socketPath())));
  {
    RawClient client(files.socketPath());
    ASSERT_TRUE(client.connected());
    auto app = client.Connect();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->error, host::kOk);
    ASSERT_EQ(app->value.type, host::ValueType::kObject);
    auto doc = client.Invoke(app->value.object, 2, flags::kGet);
    ASSERT_TRUE(doc);
    auto name = client.Invoke(doc->value.object, 9, flags::kGet);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->value, Value::Text("/abs/Halter.par"));
    auto released = client.Release(doc->value.object);
    ASSERT_TRUE(released);
    EXPECT_EQ(released->error, host::kOk);
  }
  // The signal ends a host that is waiting for its next client.
  EXPECT_EQ(host.Stop(GetParam()), 0);
  EXPECT_FALSE(fs::exists(files.socketPath()));
  EXPECT_EQ(host.Stderr(), "");

  const std::vector<json> expected = {
      json::parse(R"({"object": "application", "qi": "{DED89DB0-45B6-11CE-B307-0800363A1E02}", "error": 0})"),
      json::parse(
          R"({"n": 1, "object": "application", "member": 2, "name": "ActiveDocument", "kind": "get", "flags": ["get"],
                      "args": [], "error": 0})"),
      json::parse(
          R"({"n": 2, "object": "document", "document": "/abs/Halter.par", "member": 9, "name": "FullName",
                      "kind": "get", "flags": ["get"], "args": [], "error": 0})"),
      json::parse(R"({"object": "document", "document": "/abs/Halter.par", "release": true})"),
      json::parse(R"({"event": "disconnect", "unreleased": 1})")};
  EXPECT_EQ(files.Trace(), expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT));

TEST(ProcessTest, SignalDuringASessionEndsItWithTheUnreleasedCount) {
  HostFiles files(Halter());
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  RawClient client(files.socketPath());
  ASSERT_TRUE(client.Connect());
  EXPECT_EQ(host.Stop(SIGTERM), 0);
  EXPECT_TRUE(client.ClosedByHost());
  EXPECT_EQ(files.Trace().back(), json::parse(R"({"event": "disconnect", "unreleased": 1})"));
  EXPECT_FALSE(fs::exists(files.socketPath()));
}

TEST(ProcessTest, OnceEndsWhenTheFirstClientLeaves) {
  HostFiles files(Halter());
  HostProcess host(files.Args({"--once"}), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  {
    RawClient client(files.socketPath());
    ASSERT_TRUE(client.Connect());
  }
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_FALSE(fs::exists(files.socketPath()));
  EXPECT_EQ(files.Trace().back(), json::parse(R"({"event": "disconnect", "unreleased": 1})"));
}

TEST(ProcessTest, OnceWaitsForTheFirstClientWhileLaterOnesComeAndGo) {
  HostFiles files(Halter());
  HostProcess host(files.Args({"--once"}), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  RawClient first(files.socketPath());
  auto app = first.Connect();
  ASSERT_TRUE(app);
  {
    RawClient later(files.socketPath());
    ASSERT_TRUE(later.Connect());
  }
  // Until the host has seen the later one go.
  const auto until = std::chrono::steady_clock::now() + kPatience;
  const auto lines = [&] { return std::ranges::count(ReadFile(files.tracePath()), '\n'); };
  while (lines() < 3 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(lines(), 3);
  EXPECT_EQ(files.Trace()[2], json::parse(R"({"event": "disconnect", "unreleased": 1})"));

  auto probe = first.Invoke(app->value.object, 63, flags::kGet);
  ASSERT_TRUE(probe) << "the host ended with the later client";
  EXPECT_EQ(probe->error, host::kOk);
  EXPECT_TRUE(host.Running());
  first.Close();
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_FALSE(fs::exists(files.socketPath()));
}

TEST(ProcessTest, ServesOneClientAfterAnotherAndKeepsCounting) {
  HostFiles files(Halter());
  HostProcess host({files.scenarioPath()}, files.runtime());  // no trace file: nothing is written
  ASSERT_TRUE(host.WaitReady());
  for (int round = 0; round < 2; ++round) {
    RawClient client(files.socketPath());
    auto app = client.Connect();
    ASSERT_TRUE(app) << round;
    auto probe = client.Invoke(app->value.object, 63, flags::kGet);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->error, host::kOk);
  }
  EXPECT_TRUE(host.Running());
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_FALSE(fs::exists(files.tracePath()));
}

TEST(ProcessTest, ServesClientsAtOnceAndDropsOneSilentInTheMiddleOfAMessage) {
  HostFiles files(Halter());
  HostProcess host(files.Args({"--drop-silent", "0.5"}), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  RawClient idle(files.socketPath());
  auto idleApp = idle.Connect();
  ASSERT_TRUE(idleApp);
  RawClient halfway(files.socketPath());
  ASSERT_TRUE(halfway.Send(Framed(ConnectPayload()).substr(0, 7)));
  RawClient silentBeforeSending(files.socketPath());

  // Neither the idle clients nor the one stuck in a message hold up another.
  {
    RawClient other(files.socketPath());
    auto app = other.Connect();
    ASSERT_TRUE(app);
    auto probe = other.Invoke(app->value.object, 63, flags::kGet);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->error, host::kOk);
    // Another client's reference is unknown here.
    auto foreign = other.Invoke(idleApp->value.object, 63, flags::kGet);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->error, host::kDisconnected);
  }
  // The one silent in the middle of its message is dropped; the idle ones stay.
  EXPECT_TRUE(halfway.ClosedByHost());
  auto probe = idle.Invoke(idleApp->value.object, 63, flags::kGet);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->error, host::kOk);
  ASSERT_TRUE(silentBeforeSending.Connect());
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(host.Stderr(), "cad-standin: dropped a client silent for 0.5 s in the middle of a message\n");

  std::vector<json> disconnects;
  for (const json& e : files.Trace()) {
    if (e.contains("event")) disconnects.push_back(e);
  }
  // The other client, the dropped one (it held nothing), then the idle ones at the stop.
  EXPECT_EQ(disconnects, (std::vector<json>{json::parse(R"({"event": "disconnect", "unreleased": 1})"),
                                            json::parse(R"({"event": "disconnect", "unreleased": 0})"),
                                            json::parse(R"({"event": "disconnect", "unreleased": 1})"),
                                            json::parse(R"({"event": "disconnect", "unreleased": 1})")}));
}

// A number from a line "Key: N kB" of /proc/PID/status, in KiB.
long StatusKib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// The numbers of the process's open descriptors.
std::set<int> OpenDescriptors(pid_t pid) {
  std::set<int> numbers;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    numbers.insert(std::stoi(e.path().filename().string()));
  return numbers;
}

// The document's first property: the application, then document, property sets, set, property.
std::optional<wire::ObjectId> FirstProperty(RawClient& client) {
  auto app = client.Connect();
  if (!app || app->error != host::kOk) return std::nullopt;
  wire::ObjectId object = app->value.object;
  const std::vector<std::pair<DispId, std::vector<wire::Value>>> path = {
      {2, {}}, {52, {}}, {0, {wire::Value::I2(1)}}, {0, {wire::Value::I2(1)}}};
  for (const auto& [member, args] : path) {
    auto next = client.Invoke(object, member, flags::kReadOrCall, args);
    if (!next || next->error != host::kOk || next->value.type != host::ValueType::kObject)
      return std::nullopt;
    object = next->value.object;
  }
  return object;
}

// A client that sends 2,000 requests for a 1 MB value in one go and never reads: the host holds
// one reply for it at a time and leaves the rest in the socket, so it stays small, and another
// client is served as before.
TEST(ProcessTest, AClientThatNeverReadsItsRepliesCannotFloodTheHost) {
  const std::string big(1'000'000, 'x');
  HostFiles files(
      {{"documents",
        {{{"fullName", "/abs/Halter.par"},
          {"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Gross"}, {"value", big}}}}}}}}}},
       {"active", 0}});
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  RawClient flood(files.socketPath());
  const std::optional<wire::ObjectId> property = FirstProperty(flood);
  ASSERT_TRUE(property);
  wire::Request read;
  read.type = wire::RequestType::kInvoke;
  read.object = *property;
  read.member = 2;
  read.flags = flags::kReadOrCall;
  std::string payload;
  ASSERT_TRUE(wire::EncodeRequest(read, payload));
  std::string requests;
  for (int i = 0; i < 2000; ++i) requests += Framed(payload);
#if defined(__SANITIZE_ADDRESS__)
  const long baseKib = StatusKib(host.pid(), "VmHWM");
#endif
  ASSERT_TRUE(flood.Send(requests));

  RawClient other(files.socketPath());
  const std::optional<wire::ObjectId> otherProperty = FirstProperty(other);
  ASSERT_TRUE(otherProperty);
  for (int i = 0; i < 3; ++i) {
    auto value = other.Invoke(*otherProperty, 2, flags::kReadOrCall);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->error, host::kOk);
    EXPECT_EQ(value->value.text, big);
  }
  const long peakKib = StatusKib(host.pid(), "VmHWM");
  EXPECT_GT(peakKib, 0);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow and quarantine come on top: what counts there is the growth.
  EXPECT_LT(peakKib - baseKib, 64 * 1024) << "the host kept the replies nobody read";
#else
  EXPECT_LT(peakKib, 64 * 1024) << "the host kept the replies nobody read";
#endif
  EXPECT_TRUE(host.Running());
  flood.Close();
  other.Close();
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(host.Stderr(), "");
}

// A result too large for a frame fails that call alone; the client is served on.
TEST(ProcessTest, AResultTooLargeToSendFailsThatCallAlone) {
  HostFiles files(
      {{"documents",
        {{{"fullName", "/abs/Halter.par"},
          {"propertySets",
           {{{"name", "Custom"},
             {"properties", {{{"name", "Riesig"}, {"value", std::string(wire::kMaxFrame, 'x')}}}}}}}}}},
       {"active", 0}});
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  RawClient client(files.socketPath());
  const std::optional<wire::ObjectId> property = FirstProperty(client);
  ASSERT_TRUE(property);
  auto value = client.Invoke(*property, 2, flags::kReadOrCall);
  ASSERT_TRUE(value) << "the client was dropped";
  EXPECT_EQ(value->error, host::kException);
  EXPECT_EQ(value->value.type, host::ValueType::kEmpty);
  auto name = client.Invoke(*property, 1, flags::kReadOrCall);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->value.text, "Riesig");
  client.Close();
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(host.Stderr(), "cad-standin: the result of a call is too large to send; the call fails\n");
}

// Connections that never send anything are dropped after the idle time, each with a line on
// standard error; a client that attached keeps its session however long it sits idle.
TEST(ProcessTest, ConnectionsThatSendNothingAreDroppedAfterTheIdleTime) {
  constexpr int kSilent = 1000;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  if (limit.rlim_max < 2 * kSilent + 100) GTEST_SKIP() << "the descriptor limit is too low for the test";
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);  // the host inherits it
  HostFiles files(Halter());
  HostProcess host(files.Args({"--drop-idle", "1"}), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < kSilent; ++i) {
    silent.push_back(std::make_unique<RawClient>(files.socketPath()));
    ASSERT_TRUE(silent.back()->connected()) << i;
  }
  RawClient talked(files.socketPath());
  const std::optional<wire::Reply> application = talked.Connect();
  ASSERT_TRUE(application);
  int dropped = 0;
  for (auto& c : silent) dropped += c->ClosedByHost();
  EXPECT_EQ(dropped, kSilent);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // idle past the limit
  const std::optional<wire::Reply> probe = talked.Invoke(application->value.object, 63, flags::kReadOrCall);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->error, host::kOk);
  EXPECT_EQ(host.Stop(), 0);
  std::string lines;
  for (int i = 0; i < kSilent; ++i) lines += "cad-standin: dropped a client that sent nothing for 1 s\n";
  EXPECT_EQ(host.Stderr(), lines);
  std::vector<json> events;
  for (const json& e : files.Trace()) {
    if (e.contains("event")) events.push_back(e);
  }
  EXPECT_EQ(events, std::vector<json>{json::parse(R"({"event": "disconnect", "unreleased": 1})")});
  setrlimit(RLIMIT_NOFILE, &saved);
}

// At the descriptor limit the host cannot accept; it pauses accepting instead of spinning on the
// waiting client, and takes it once a descriptor is free.
TEST(ProcessTest, AtTheDescriptorLimitAClientIsTakenOnceOneIsFree) {
  HostFiles files(Halter());
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  const std::size_t idle = OpenDescriptors(host.pid()).size();
  {
    // One client served and gone while descriptors are plenty: what a host does once (and the
    // sanitizers' first checks of each type, which take a pipe of their own) is behind it.
    RawClient early(files.socketPath());
    ASSERT_TRUE(early.Connect());
  }
  for (int i = 0; i < 500 && OpenDescriptors(host.pid()).size() > idle; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(OpenDescriptors(host.pid()).size(), idle) << "the host kept the early client";
  // A new descriptor takes the lowest free number: clients fill every number below the limit.
  rlimit limit{};
  ASSERT_EQ(prlimit(host.pid(), RLIMIT_NOFILE, nullptr, &limit), 0) << std::strerror(errno);
  limit.rlim_cur = static_cast<rlim_t>(*OpenDescriptors(host.pid()).rbegin()) + 2;
  ASSERT_LE(limit.rlim_cur, limit.rlim_max);
  ASSERT_EQ(prlimit(host.pid(), RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);
  std::vector<std::unique_ptr<RawClient>> first;
  while (OpenDescriptors(host.pid()).size() < limit.rlim_cur) {
    first.push_back(std::make_unique<RawClient>(files.socketPath()));
    ASSERT_TRUE(first.back()->Connect()) << host.Stderr();  // the host has ended: all of it
  }

  RawClient waiting(files.socketPath());  // in the backlog
  ASSERT_TRUE(waiting.connected());
  ASSERT_TRUE(waiting.Send(Framed(ConnectPayload())));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  first.pop_back();  // a descriptor comes free
  auto reply = waiting.Receive();
  ASSERT_TRUE(reply) << host.Stderr();
  EXPECT_EQ(reply->error, host::kOk);
  EXPECT_EQ(reply->value.type, host::ValueType::kObject);
  EXPECT_EQ(host.Stop(), 0);
  // One line for each try: a pause of 0.2 s between tries makes about ten in the two seconds, a
  // host that spins on the waiting client thousands.
  const std::string line =
      "cad-standin: cannot accept a client now (Too many open files); trying again in 0.2 s\n";
  const std::string text = host.Stderr();
  int tries = 0;
  for (std::string::size_type at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size())
    ++tries;
  EXPECT_GE(tries, 1) << text;
  EXPECT_LE(tries, 30) << "the host spins at the limit";
}

TEST(ProcessTest, StateOutlivesAClient) {
  HostFiles files({{"documents", {{{"fullName", "/abs/Halter.par"}}}},
                   {"active", 0},
                   {"faults", json::parse(R"([{"call": 3}])")}});
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  {
    RawClient client(files.socketPath());
    auto app = client.Connect();
    ASSERT_TRUE(app);
    auto doc = client.Invoke(app->value.object, 2, flags::kGet);
    ASSERT_TRUE(doc);
    ASSERT_EQ(client.Invoke(doc->value.object, 6, flags::kCall, {Value::Bool(false)})->error, host::kOk);
  }
  RawClient client(files.socketPath());
  auto app = client.Connect();
  ASSERT_TRUE(app);
  // Call 3 is the first of this client; the document closed by the first one stays closed.
  EXPECT_EQ(client.Invoke(app->value.object, 63, flags::kGet)->error, host::kException);
  EXPECT_EQ(client.Invoke(app->value.object, 2, flags::kGet)->error, host::kException);
}

TEST(ProcessTest, ReplacesAStaleSocketButNotALiveHostOrAFile) {
  HostFiles files(Halter());
  fs::create_directory(files.folder());
  fs::permissions(files.folder(), fs::perms::owner_all, fs::perm_options::replace);
  LeaveStaleSocket(files.socketPath());

  HostProcess first(files.Args({"--once"}), files.runtime());
  ASSERT_TRUE(first.WaitReady()) << first.Stderr();

  Finished second = RunToEnd({files.scenarioPath()}, files.runtime());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "cad-standin: another host is already running at " + files.socketPath() + "\n");
  // The check did not count as the first instance's client.
  {
    RawClient client(files.socketPath());
    auto app = client.Connect();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->error, host::kOk);
  }
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(files.Trace().size(), 2u);  // the query and the disconnect of the one real client

  WriteFile(files.socketPath(), "not a socket");
  Finished third = RunToEnd({files.scenarioPath()}, files.runtime());
  EXPECT_EQ(third.status, 1);
  EXPECT_EQ(third.err,
            "cad-standin: " + files.socketPath() + " exists and is not a socket; refusing to replace it\n");
  EXPECT_EQ(ReadFile(files.socketPath()), "not a socket");
}

TEST(ProcessTest, RefusesARunningObjectsFolderOthersCouldUse) {
  HostFiles files(Halter());
  const std::string folder = files.folder().string();
  fs::create_directory(files.folder());

  chmod(folder.c_str(), 0755);
  Finished open = RunToEnd({files.scenarioPath()}, files.runtime());
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(open.err,
            "cad-standin: " + folder +
                " is open to group or others (mode 0755); it must be 0700; refusing to register there\n");

  chmod(folder.c_str(), 0770);
  EXPECT_EQ(RunToEnd({files.scenarioPath()}, files.runtime()).status, 1);

  fs::remove(files.folder());
  fs::create_directory(files.dir().path() / "elsewhere");
  chmod((files.dir().path() / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(files.dir().path() / "elsewhere", files.folder());
  Finished link = RunToEnd({files.scenarioPath()}, files.runtime());
  EXPECT_EQ(link.status, 1);
  EXPECT_EQ(link.err, "cad-standin: " + folder + " is not a folder; refusing to register there\n");
  EXPECT_TRUE(Listing(files.dir().path() / "elsewhere").empty());
}

TEST(ProcessTest, RefusesARunningObjectsFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  HostFiles files(Halter());
  const std::string folder = files.folder().string();
  fs::create_directory(files.folder());
  chmod(folder.c_str(), 0700);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  Finished f = RunToEnd({files.scenarioPath()}, files.runtime());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "cad-standin: " + folder +
                       " is owned by user 65534, not by user 0; refusing to register there\n");
}

// The fallback folder's name is the same for every run of one user, so the host runs here in a
// mount namespace of its own whose /tmp is a folder of this test: two checkouts testing at the
// same time never meet in the real /tmp. (In a user namespace the host's user is 0.)
TEST(ProcessTest, FallsBackToTmpWithoutARuntimeFolder) {
  if (std::system("unshare --map-root-user --mount true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mount namespace here (unshare --map-root-user --mount)";
  HostFiles files(Halter());
  const fs::path tmp = files.dir().path() / "tmp";
  fs::create_directory(tmp);
  // From the test's folder, which the mount may hide, the scenario is named relative to it; the
  // host's own file is opened before the mount, so a build below /tmp stays reachable.
  const std::vector<std::string> privateTmp = {
      "unshare",
      "--map-root-user",
      "--mount",
      "sh",
      "-c",
      "cd \"$0\" && exec 3<\"$1\" && mount --bind tmp /tmp && shift && exec /proc/self/fd/3 \"$@\"",
      files.dir().path().string()};
  const fs::path folder = tmp / "running-objects-0";
  const fs::path socketPath = folder / "SolidEdge.Application";
  for (const EnvChanges& env : {EnvChanges{{"XDG_RUNTIME_DIR", std::nullopt}},
                                EnvChanges{{"XDG_RUNTIME_DIR", std::string("relative/dir")}}}) {
    HostProcess host({fs::path(files.scenarioPath()).filename().string()}, files.runtime(), env, privateTmp);
    ASSERT_TRUE(host.WaitReady()) << host.Stderr();
    EXPECT_TRUE(S_ISSOCK(ModeOf(socketPath)));
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    EXPECT_EQ(host.Stop(), 0);
    EXPECT_FALSE(fs::exists(socketPath));
  }
  EXPECT_FALSE(fs::exists(files.folder()));
}

// A child process that connects as another user. It keeps the right to pass the private folder
// (CAP_DAC_OVERRIDE) but not the user id, which is what the host checks.
int ConnectAsNobody(const std::string& socketPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (const int failed = BecomeNobodyKeepingFolderAccess()) _exit(failed);
    RawClient client(socketPath);
    if (!client.connected()) _exit(12);
    // Refused: the host closes without an answer.
    _exit(client.Connect() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessTest, RefusesAClientOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  HostFiles files(Halter());
  HostProcess host(files.Args({"--once"}), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  const int outcome = ConnectAsNobody(files.socketPath());
  if (outcome >= 10) GTEST_SKIP() << "cannot change user here (" << outcome << ")";
  EXPECT_EQ(outcome, 0);
  {
    RawClient client(files.socketPath());
    ASSERT_TRUE(client.Connect());
  }
  EXPECT_EQ(host.Wait(), 0);  // --once ended with the real client, not the refused one
  EXPECT_EQ(host.Stderr(), "cad-standin: refused a client of user 65534 (this host runs as user 0)\n");
  EXPECT_EQ(files.Trace().size(), 2u);
}

TEST(ProcessTest, SurvivesGarbageFromClients) {
  HostFiles files(Halter());
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());

  const std::string valid = ConnectPayload();
  std::mt19937 random(42);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::vector<std::pair<std::string, std::string>> garbage = {
      {"noise", noise},
      {"a frame over the limit", wire::FrameHeader(wire::kMaxFrame + 1) + "xxxx"},
      {"the largest length there is", std::string("\xff\xff\xff\xff", 4)},
      {"an empty frame", Framed("")},
      {"an unknown request", Framed(std::string("\x09", 1))},
      {"a reply sent to the host", Framed(std::string("\x80\0\0\0\0\0\0", 7))},
      {"another protocol version", Framed(std::string("\x01\x01\0\0\0\0", 6))},
      {"trailing bytes", Framed(valid + "x")},
      {"an argument count beyond the message",
       Framed(std::string("\x03\x01\0\0\0\x3f\0\0\0\x02\xff\xff", 12))},
      {"half a frame, then gone", Framed(valid).substr(0, 7)},
      {"a good request, then noise", Framed(valid) + noise},
  };
  for (const auto& [what, bytes] : garbage) {
    RawClient client(files.socketPath());
    ASSERT_TRUE(client.connected()) << what;
    client.Send(bytes);
    client.EndSending();
    // The host drops the client (after answering a good request first).
    while (client.Receive()) {
    }
    EXPECT_TRUE(host.Running()) << what;
  }
  RawClient client(files.socketPath());
  auto app = client.Connect();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->error, host::kOk);
  client.Close();
  EXPECT_EQ(host.Stop(), 0);

  std::size_t disconnects = 0, unreleased = 0;
  for (const json& e : files.Trace()) {
    if (e.value("event", "") == "disconnect") {
      ++disconnects;
      unreleased += e["unreleased"].get<std::size_t>();
    }
  }
  EXPECT_EQ(disconnects, garbage.size() + 1);
  EXPECT_EQ(unreleased, 2u);  // the good request before the noise, and the last client
}

TEST(ProcessTest, ExitAtCallDiesWithoutAnswering) {
  HostFiles files({{"documents", {{{"fullName", "/abs/Halter.par"}}}},
                   {"active", 0},
                   {"faults", json::parse(R"([{"exitAtCall": 2}])")}});
  HostProcess host(files.Args(), files.runtime());
  ASSERT_TRUE(host.WaitReady());
  RawClient client(files.socketPath());
  auto app = client.Connect();
  ASSERT_TRUE(app);
  ASSERT_TRUE(client.Invoke(app->value.object, 63, flags::kGet));
  EXPECT_FALSE(client.Invoke(app->value.object, 2, flags::kGet));
  EXPECT_EQ(host.Wait(), 3);
  EXPECT_FALSE(fs::exists(files.socketPath()));
  const std::vector<json> trace = files.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace.back()["n"], 1);
}

}  // namespace
}  // namespace quendal::standin::testing
