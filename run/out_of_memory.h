// Running out of memory anywhere in the run ends it with one message, never with an abort.
#pragma once

namespace quendal {

// From here on, an allocation that fails gives up a reserve set aside now, shows that memory ran
// out and ends the run.
void EndRunWhenOutOfMemory();

}  // namespace quendal
