/*
 * Hands out the platform in use: the one last set, which is not owned here, or a single real
 * instance built on first use.
 */
#include "platform/platform.h"

#include "platform/real_platform.h"

namespace quendal {
namespace {
Platform* g_current = nullptr;
}  // namespace

Platform& RealPlatform() {
  static RealPlatformServices services;
  return services;
}

Platform& CurrentPlatform() { return g_current != nullptr ? *g_current : RealPlatform(); }

void SetPlatform(Platform* p) { g_current = p; }

}  // namespace quendal
