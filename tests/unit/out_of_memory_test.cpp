/*
 * Makes an allocation that cannot succeed and checks what the installed handler does: one critical
 * message, then the end of the run with status 1, which the test platform turns into an
 * EndRunCalled exception.
 */
#include "run/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "support/test_platform.h"

namespace quendal::testing {
namespace {

TEST(OutOfMemoryTest, AFailedAllocationShowsTheMessageAndEndsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself";
#else
  TestPlatform platform;
  EndRunWhenOutOfMemory(platform);
  // No end of the run leaves this at -1, so the status check fails.
  int status = -1;
  try {
    // More than any address space holds: the allocation fails for certain.
    void* p = ::operator new (std::size_t{1} << 62);
    ::operator delete(p);
  } catch (const EndRunCalled& end) {
    status = end.status;
  }
  // The handler is process-wide and was set up with this test's platform, so it must go before the
  // platform does.
  std::set_new_handler(nullptr);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Nicht genug Arbeitsspeicher für Quendal.");
  EXPECT_EQ(platform.messages[0].icon, Icon::kCritical);
  EXPECT_EQ(platform.messages[0].caption, "FEHLER in Quendal");
#endif
}

}  // namespace
}  // namespace quendal::testing
