#include "run/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "messages/messages.h"

namespace quendal {
namespace {

// Enough for the message box to be built and shown once every other allocation fails.
constexpr std::size_t kReserveBytes = 1u << 20;

// Taken with malloc, not new: where not even this much is free, a failing new would need memory
// for the exception that reports the failure, find none and end the program with an abort.
char*& Reserve() {
  static char* reserve = nullptr;
  return reserve;
}

bool g_ending = false;
// Where the message is shown: the run's platform, the one record the new handler can reach.
Platform* g_platform = nullptr;

// Called by operator new when it finds no memory. It ends the run at once: unwinding would run
// destructors that talk to the host and need memory themselves.
void OnOutOfMemory() {
  // The message itself found no memory: the run still ends with its status, only without the box.
  if (g_ending) EndRun(*g_platform);
  g_ending = true;
  std::free(Reserve());
  Reserve() = nullptr;
  EndRun(*g_platform, ShowOutOfMemory);
}

}  // namespace

void EndRunWhenOutOfMemory(Platform& platform) {
  g_platform = &platform;
  if (!Reserve()) Reserve() = static_cast<char*>(std::malloc(kReserveBytes));
  g_ending = false;
  std::set_new_handler(OnOutOfMemory);
  // Without the reserve a later shortage could not even be told: the run ends now, while the
  // little the message needs may still be there.
  if (!Reserve()) {
    g_ending = true;
    EndRun(platform, ShowOutOfMemory);
  }
}

}  // namespace quendal
