// A result nobody looked at is a fault a debug build stops at, whatever kind of result it is; a
// result looked at, moved on, read with value_or or dropped by name passes.
#include <gtest/gtest.h>

#include <utility>

#include "host/host_result.h"
#include "messages/result.h"

namespace quendal {
namespace {

TEST(DroppedResultTest, AnUncheckedResultStopsADebugBuild) {
  EXPECT_DEBUG_DEATH({ const Status dropped = Failure::DocumentNotSaved(); },
                     "a Result dropped before its outcome was checked");
  EXPECT_DEBUG_DEATH({ const Result<int> dropped = 7; }, "a Result dropped before its outcome was checked");
  EXPECT_DEBUG_DEATH({ const host::HostResult<int> dropped(host::kFail, 0); },
                     "a host call's result dropped before its error was checked");
  EXPECT_DEBUG_DEATH({ const host::HostResult<int> dropped(host::kOk, 3); },
                     "a host call's result dropped before its error was checked");
}

TEST(DroppedResultTest, ALookMoveValueOrOrNamedDropPasses) {
  {
    const Status looked = Failure::DocumentNotSaved();
    EXPECT_FALSE(looked.ok());
  }
  {
    Result<int> first = 7;
    Result<int> second = std::move(first);  // the first needs no look any more
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value(), 7);
  }
  EXPECT_EQ(host::HostResult<int>(host::kFail, 0).value_or(5), 5);
  IgnoreFailure(Status(Failure::DeleteRefused("/P/a.jpg")), "nothing depends on it here");
  host::IgnoreHostError(host::HostResult<int>(host::kFail, 0), "nothing depends on it here");
  host::IgnoreHostError(host::kFail, "nothing depends on it here");
}

}  // namespace
}  // namespace quendal
