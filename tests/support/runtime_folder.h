// Where this process's POSIX transport looks for a running host. POSIX only.
#pragma once

#include <stdlib.h>

#include <filesystem>

namespace quendal::testing {

// Points this process's transport at the runtime folder of a stand-in host.
inline void UseRuntimeFolder(const std::filesystem::path& runtime) {
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

}  // namespace quendal::testing
