/*
 * Hands out one process-wide services object, built on the first call.
 */
#include "platform/platform.h"

#include "platform/real_platform.h"

namespace quendal {

Platform& RealPlatform() {
  static RealPlatformServices services;
  return services;
}

}  // namespace quendal
