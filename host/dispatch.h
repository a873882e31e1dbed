// The dispatch layer, host/'s own: a host object invoked by member number, looked up by name and
// queried for an interface. The transports (COM on Windows, the stand-in host client on POSIX)
// implement HostObject; only host/ includes this header.
#pragma once

#include <span>
#include <string>

#include "host/host_error.h"
#include "host/host_ref.h"
#include "host/host_session.h"
#include "host/value.h"

namespace quendal::host {

using Value = BasicValue<HostRef>;

// One host object as the transport sees it. Never throws.
class HostObject {
 public:
  virtual ~HostObject() = default;  // releases the reference the host handed out

  // args in natural order (first argument first); the transport reverses them where its wire wants.
  // A put passes the named argument DISPID_PROPERTYPUT where the wire has named arguments.
  // A member that raised an error fails with its number and the host's text (see RaisedError).
  virtual HostError Invoke(DispId member, InvokeFlags flags, std::span<const Value> args, Value& result) = 0;
  // The same, and each argument passed by reference holds the host's value for it after a call
  // that succeeded (an out-parameter). A transport that carries no values back leaves them as
  // they were.
  virtual HostError InvokeByRef(DispId member, InvokeFlags flags, std::span<Value> args, Value& result) {
    return Invoke(member, flags, args, result);
  }
  // Reads property `member` and turns its value into text by the platform's default conversion
  // (VariantChangeType to VT_BSTR with the user's locale); a null value fails with kTypeMismatch.
  virtual HResult GetAsText(DispId member, std::string& text) = 0;
  virtual HResult GetIdOfName(const std::string& name, DispId& id) = 0;
  // iid as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
  virtual HResult Query(const std::string& iid, HostRef& out) = 0;
  // The session this object was reached in: its platform, its attachment and its waits. Nothing
  // for an object that belongs to no run's session (a test's fake).
  virtual HostSession* session() const { return nullptr; }
};

}  // namespace quendal::host
