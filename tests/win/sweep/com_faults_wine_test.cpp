// What the COM transport hands the program when the host fails a call or dies, with the host a
// real cad-standin.exe in a process of its own, so every call crosses Wine's marshaling.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "tests/win/e2e/wine_e2e_support.h"

namespace quendal::testing {
namespace {

using host::HostRef;
using host::HResult;
using host::Value;
using nlohmann::json;

constexpr char kApplication[] = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
constexpr char kDocument[] = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}";
constexpr std::chrono::seconds kCallLimit(60);

json Scenario(const TempFolder& temp, const json& faults) {
  temp.Write("Konstruktion\\Halter.par", "model");
  return {{"documents", {{{"fullName", temp.Text("Konstruktion\\Halter.par")}}}},
          {"active", 0},
          {"faults", faults}};
}

// Runs client on a thread of its own (its own COM apartment), so that a call that never returns
// fails the test instead of stopping it. A hung client would later write into the caller's
// frame, so the program ends there.
template <class Client>
void RunBounded(Client client) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([client, done] {
    {
      host::HostSession hostSession(RealPlatform());
      host::TransportSession session(hostSession);
      client(hostSession);
    }
    done->set_value();
  }).detach();
  if (finished.wait_for(kCallLimit) != std::future_status::ready) {
    ADD_FAILURE() << "a call to the host did not return within " << kCallLimit.count() << " s";
    std::fflush(nullptr);
    ExitProcess(1);
  }
}

HResult Get(const HostRef& object, host::DispId member, Value& result) {
  return object->Invoke(member, host::kReadOrCall, {}, result);
}

TEST(WineComFaults, TheHostsErrorNumberReachesTheClientUnchanged) {
  const std::vector<std::uint32_t> errors = {
      0x80020009,  // DISP_E_EXCEPTION, the fault's default: raised as E_FAIL
      0x80004005,  // E_FAIL
      0x8002000B,  // DISP_E_BADINDEX
      0x80020005,  // DISP_E_TYPEMISMATCH
      0x80070005,  // E_ACCESSDENIED
      0x8007000E,  // E_OUTOFMEMORY
      0x80010108,  // RPC_E_DISCONNECTED, as the host's own answer
      0x800A03EC,  // an application-defined error
      0x80041234,  // FACILITY_ITF
  };
  TempFolder temp;
  json faults = json::array();
  // Call 1 is the probe; the faulted calls follow it.
  for (std::size_t i = 0; i < errors.size(); ++i) {
    faults.push_back({{"call", i + 2}, {"error", static_cast<std::int32_t>(errors[i])}});
  }
  Standin standin(temp, Scenario(temp, faults));
  ASSERT_TRUE(standin.ready());
  std::vector<HResult> got;
  HResult probe = -1;
  RunBounded([&](host::HostSession& session) {
    HostRef application;
    if (host::ConnectRunningObject(session, "SolidEdge.Application", kApplication, application) != host::kOk)
      return;
    Value result;
    probe = Get(application, 63, result);
    for (std::size_t i = 0; i < errors.size(); ++i) got.push_back(Get(application, 63, result));
  });
  ASSERT_EQ(probe, host::kOk);
  ASSERT_EQ(got.size(), errors.size());
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // Each comes as the exception's number; an exception as such stands for E_FAIL.
    const std::uint32_t expected = errors[i] == 0x80020009 ? 0x80004005 : errors[i];
    EXPECT_EQ(static_cast<std::uint32_t>(got[i]), expected) << std::hex << errors[i];
  }
}

TEST(WineComFaults, ADyingHostFailsTheCallAndEveryLaterOneAtOnce) {
  TempFolder temp;
  Standin standin(temp, Scenario(temp, {{{"exitAtCall", 3}}}));
  ASSERT_TRUE(standin.ready());
  HResult probe = -1, document = -1, dying = -1, again = -1, onAnother = -1, query = -1;
  RunBounded([&](host::HostSession& session) {
    HostRef application;
    if (host::ConnectRunningObject(session, "SolidEdge.Application", kApplication, application) != host::kOk)
      return;
    Value result;
    probe = Get(application, 63, result);
    document = Get(application, 2, result);
    HostRef active = result.object;
    dying = Get(application, 63, result);
    again = Get(application, 63, result);
    if (active) {
      onAnother = Get(active, 9, result);
      HostRef queried;
      query = active->Query(kDocument, queried);
    }
    // Dropping the references to the dead host's objects must return as well.
  });
  EXPECT_EQ(probe, host::kOk);
  EXPECT_EQ(document, host::kOk);
  // Wine's marshaling: the call the server died on fails with RPC_S_CALL_FAILED, every later
  // call with RPC_S_SERVER_UNAVAILABLE, an interface query on one of its proxies with E_NOINTERFACE.
  constexpr HResult kCallFailed = static_cast<HResult>(0x800706BE);
  constexpr HResult kServerUnavailable = static_cast<HResult>(0x800706BA);
  EXPECT_EQ(dying, kCallFailed) << std::hex << dying;
  EXPECT_EQ(again, kServerUnavailable) << std::hex << again;
  EXPECT_EQ(onAnother, kServerUnavailable) << std::hex << onAnother;
  EXPECT_EQ(query, host::kNoInterface) << std::hex << query;
}

}  // namespace
}  // namespace quendal::testing
