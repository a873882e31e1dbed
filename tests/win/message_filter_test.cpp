// The program's COM message filter, asked what Windows asks it (Wine never does): the pause
// before a call the host told to retry later is sent again, and the cancel once the call's
// deadline has passed or the transport's own retry found the host busy for good.
#include <gtest/gtest.h>
#include <objbase.h>
#include <wrl/client.h>

#include <chrono>
#include <memory>

#include "host/call_retry.h"
#include "host/com_scoped.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "host/transport_win.h"

namespace quendal::host {
namespace {

using Microsoft::WRL::ComPtr;
using std::chrono::milliseconds;

constexpr DWORD kCancel = static_cast<DWORD>(-1);

class RetryingFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDeadline(milliseconds(60000)); }
  // A fresh retry with this call deadline, nothing waited, and its filter.
  void UseDeadline(milliseconds deadline) {
    RetryTimes times;
    times.callDeadline = deadline;
    filter_.Reset();
    retry_ = std::make_unique<CallRetry>(times);
    Adopt(filter_, NewRetryingFilter(*retry_));
  }

  DWORD Retry(DWORD elapsedMs, DWORD rejectType) {
    return filter_->RetryRejectedCall(nullptr, elapsedMs, rejectType);
  }

  std::unique_ptr<CallRetry> retry_;
  ComPtr<IMessageFilter> filter_;
};

TEST_F(RetryingFilterTest, AnswersEachRejectionWithAPauseOrTheCancel) {
  struct Case {
    DWORD elapsedMs;
    DWORD rejectType;
    DWORD answer;
  };
  // The back-off is half the time rejected so far, from 50 ms to 500 ms, but never under 100 ms:
  // Windows sends the call again at once for less. A call rejected outright is not sent again by
  // Windows (the transport does that).
  const Case cases[] = {
      {0, SERVERCALL_RETRYLATER, 100},          {150, SERVERCALL_RETRYLATER, 100},
      {400, SERVERCALL_RETRYLATER, 200},        {3000, SERVERCALL_RETRYLATER, 500},
      {59999, SERVERCALL_RETRYLATER, 500},      {60000, SERVERCALL_RETRYLATER, kCancel},
      {120000, SERVERCALL_RETRYLATER, kCancel}, {0, SERVERCALL_REJECTED, kCancel},
      {3000, SERVERCALL_REJECTED, kCancel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Retry(c.elapsedMs, c.rejectType), c.answer) << c.elapsedMs << " " << c.rejectType;
  }
}

TEST_F(RetryingFilterTest, ADeadlineCutShortForTestsIsTheFiltersToo) {
  UseDeadline(milliseconds(300));
  EXPECT_EQ(Retry(299, SERVERCALL_RETRYLATER), 149u);
  EXPECT_EQ(Retry(300, SERVERCALL_RETRYLATER), kCancel);
}

TEST_F(RetryingFilterTest, AHostTheTransportFoundBusyForGoodIsNotWaitedForAgain) {
  UseDeadline(milliseconds(120));
  int attempts = 0;
  EXPECT_EQ(retry_->SendWhileRejected([&] {
    ++attempts;
    return kCallRejected;
  }),
            kCallRejected);
  EXPECT_GT(attempts, 1);
  ASSERT_TRUE(retry_->WaitedOut());
  // Within its own deadline, a later call is cancelled at once, as the transport fails it.
  EXPECT_EQ(Retry(0, SERVERCALL_RETRYLATER), kCancel);
  // Nothing the host still takes ends that: the run does not wait for this host again.
  EXPECT_EQ(retry_->SendWhileRejected([] { return kOk; }), kOk);
  EXPECT_EQ(Retry(0, SERVERCALL_RETRYLATER), kCancel);
}

TEST_F(RetryingFilterTest, LetsIncomingCallsThroughAndMessagesTakeTheirDefault) {
  EXPECT_EQ(filter_->HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr),
            static_cast<DWORD>(SERVERCALL_ISHANDLED));
  EXPECT_EQ(filter_->MessagePending(nullptr, 0, PENDINGTYPE_TOPLEVEL),
            static_cast<DWORD>(PENDINGMSG_WAITDEFPROCESS));
}

// The filter a session registers for its apartment is this one, and it goes with the session.
TEST_F(RetryingFilterTest, TheSessionRegistersItForItsApartment) {
  ComPtr<IMessageFilter> registered;
  {
    HostSession hostSession(RealPlatform());
    TransportSession session(hostSession);
    IMessageFilter* current = nullptr;
    ASSERT_EQ(CoRegisterMessageFilter(nullptr, &current), S_OK);
    ASSERT_NE(current, nullptr);
    registered.Attach(current);
    EXPECT_EQ(registered->RetryRejectedCall(nullptr, 400, SERVERCALL_RETRYLATER), 200u);
    EXPECT_EQ(registered->RetryRejectedCall(nullptr, 60000, SERVERCALL_RETRYLATER), kCancel);
    // Put back, for the session to revoke.
    IMessageFilter* none = nullptr;
    ASSERT_EQ(CoRegisterMessageFilter(registered.Get(), &none), S_OK);
    EXPECT_EQ(none, nullptr);
  }
}

}  // namespace
}  // namespace quendal::host
