// The out-of-memory end with the heap really used up, in a child process (POSIX: its address
// space is limited with setrlimit).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "run/out_of_memory.h"

namespace quendal::testing {
namespace {

#if !defined(__SANITIZE_ADDRESS__)
// Takes every byte the address space still holds, largest blocks first, then asks once more:
// when the handler runs, nothing is left but what it gives up itself.
[[noreturn]] void ExhaustTheHeap() {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{8} << 20);
  const rlimit as{limit, limit};
  if (pages == 0 || setrlimit(RLIMIT_AS, &as) != 0) std::_Exit(3);
  // Each block holds the one before, so that no allocation can be left out as unused.
  static void* volatile held = nullptr;
  for (std::size_t size = std::size_t{1} << 20; size >= 16; size /= 4) {
    while (void* block = std::malloc(size)) {
      *static_cast<void**>(block) = held;
      held = block;
    }
  }
  held = ::operator new(16);
  std::_Exit(4);  // not reached: the allocation fails and the handler ends the process
}
#endif

// In a child process whose heap is really used up: the message still reaches the designer.
TEST(OutOfMemoryTest, TheMessageIsShownWhenNoMemoryIsLeft) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself";
#else
  EXPECT_EXIT(
      {
        EndRunWhenOutOfMemory(RealPlatform());
        ExhaustTheHeap();
      },
      ::testing::ExitedWithCode(1),
      ::testing::Eq(
          std::string("critical: FEHLER in Quendal\n  Nicht genug Arbeitsspeicher für Quendal.\n")));
#endif
}

}  // namespace
}  // namespace quendal::testing
