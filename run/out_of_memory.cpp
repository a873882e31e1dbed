#include "run/out_of_memory.h"

#include <memory>
#include <new>

#include "messages/messages.h"

namespace quendal {
namespace {

// Enough for the message box to be built and shown once every other allocation fails.
constexpr std::size_t kReserveBytes = 1u << 20;

std::unique_ptr<char[]>& Reserve() {
  static std::unique_ptr<char[]> reserve;
  return reserve;
}

bool g_ending = false;

// Called by operator new when it finds no memory. It ends the run at once: unwinding would run
// destructors that talk to the host and need memory themselves.
void OnOutOfMemory() {
  // The message itself found no memory: the run still ends with its status, only without the box.
  if (g_ending) EndRun();
  g_ending = true;
  Reserve().reset();
  EndRun(ShowOutOfMemory);
}

}  // namespace

void EndRunWhenOutOfMemory() {
  // Set aside before the handler is in place: without a reserve the message is still tried.
  if (!Reserve()) Reserve().reset(new (std::nothrow) char[kReserveBytes]);
  g_ending = false;
  std::set_new_handler(OnOutOfMemory);
}

}  // namespace quendal
