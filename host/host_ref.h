// The program's handle on a host object: an opaque counted reference. Code above host/ holds and
// passes these, and reaches the objects only through the named operations of HostAutomation.
#pragma once

#include <memory>

#include "host/error_numbers.h"

namespace quendal::host {

class HostObject;
// A counted reference to a host object. Dropping the last copy releases the host's reference.
using HostRef = std::shared_ptr<HostObject>;

}  // namespace quendal::host
