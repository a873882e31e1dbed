// The stand-in host's objects as COM objects: each model reference handed to a client is one
// IDispatch object; its calls, look-ups, queries and its final release go to the model, which
// answers and traces them exactly as it does for the socket transport. One thread (the STA).
#pragma once

#include <oaidl.h>
#include <objidl.h>

#include <cstddef>
#include <span>
#include <string>

#include "standin/object_model.h"

namespace quendal::standin {

// Called on the COM thread whenever the number of objects held by clients changes.
using LiveObjectsChanged = void (*)(std::size_t live);

// The object registered in the Running Object Table: a bare IUnknown whose query for a host
// interface connects a client (the model hands out the application reference). The caller owns
// the returned reference.
IUnknown* NewRunningObject(ObjectModel& model, LiveObjectsChanged changed);

// The host's message filter (for CoRegisterMessageFilter): rejects incoming dispatch calls while
// the scenario's busy fault holds. The caller owns the returned reference.
IMessageFilter* NewBusyFilter(ObjectModel& model);

// The number of model objects that clients still hold.
std::size_t LiveObjects();

// "{XXXXXXXX-...}" in upper case, as the model and the trace spell interface ids.
std::string IidText(REFIID iid);

}  // namespace quendal::standin
