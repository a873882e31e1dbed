/*
 * Hands every caller the same host record, built on first call, destroyed at exit.
 */
#include "host/host_link.h"

namespace quendal {

HostLink& TheHostLink() {
  static HostLink link;
  return link;
}

}  // namespace quendal
