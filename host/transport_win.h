// What the COM transport adds to transport.h: the program's message filter, which the session
// registers for its apartment, so that tests can ask it what Windows would ask.
#pragma once

#include <oaidl.h>
#include <objidl.h>

#include "host/call_retry.h"
#include "host/host_error.h"

namespace quendal::host {

// The filter TransportSession registers. Its RetryRejectedCall answers a call the host told to
// retry later with the pause before sending it again (retry's FilterRetryPause, on the deadline
// state the transport's own retry keeps), and cancels (-1) one rejected outright or given up on.
// The caller owns the returned reference.
IMessageFilter* NewRetryingFilter(CallRetry& retry);

// What a failed IDispatch::Invoke stands for (see RaisedError): for DISP_E_EXCEPTION the
// number the member raised and its description, after pfnDeferredFillIn where the server set it.
// Frees the exception's texts and leaves their slots empty.
HostError RaisedException(HRESULT returned, EXCEPINFO& exception);

}  // namespace quendal::host
