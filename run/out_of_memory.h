// Running out of memory anywhere in the run ends it with one message, never with an abort.
#pragma once

#include "platform/platform.h"

namespace quendal {

// From here on, an allocation that fails gives up a reserve set aside now, shows on platform
// that memory ran out and ends the run.
void EndRunWhenOutOfMemory(Platform& platform);

}  // namespace quendal
