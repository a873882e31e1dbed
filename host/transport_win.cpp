// The COM transport: host objects are IDispatch interfaces of the running CAD application,
// called late-bound by member number. UTF-8 inside, UTF-16 BSTRs on the wire.
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
#include <wrl/client.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "host/call_retry.h"
#include "host/com_scoped.h"
#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/transport.h"
#include "host/transport_win.h"
#include "host/variant_value_win.h"
#include "platform/wide_text_win.h"

namespace quendal::host {
namespace {

using Microsoft::WRL::ComPtr;

HostRef WrapDispatch(HostSession& session, ComPtr<IDispatch> dispatch);

}  // namespace

// What a failed Invoke stands for: for DISP_E_EXCEPTION the number the member raised and its
// description, the exception filled in first where the server put that off. The texts are ours
// to free either way.
HostError RaisedException(HRESULT returned, EXCEPINFO& exception) {
  if (returned == DISP_E_EXCEPTION && exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
  ScopedBstr source, description, helpFile;
  source.Reset(exception.bstrSource);
  description.Reset(exception.bstrDescription);
  helpFile.Reset(exception.bstrHelpFile);
  exception.bstrSource = exception.bstrDescription = exception.bstrHelpFile = nullptr;
  const BSTR text = description.Get();
  return RaisedError(returned, exception.scode, exception.wCode,
                     text ? TextOf(text) : std::string());
}

namespace {

// A result of the host; an interface in it becomes a HostRef of its own, of the same session.
HResult FromVariant(HostSession& session, const VARIANT& v, Value& out) {
  return FromVariant(
      v, OtherVariantTypes::kConvert,
      [&session](IDispatch* dispatch, HostRef& object) {
        object = WrapDispatch(session, ComPtr<IDispatch>(dispatch));
        return S_OK;
      },
      out);
}

class ComObject final : public HostObject {
 public:
  ComObject(HostSession& session, ComPtr<IDispatch> dispatch)
      : session_(session), dispatch_(std::move(dispatch)) {}

  IDispatch* dispatch() const { return dispatch_.Get(); }
  HostSession* session() const override { return &session_; }

  HostError Invoke(DispId member, InvokeFlags flags, std::span<const Value> args, Value& result) override {
    return InvokeInto(member, flags, args, {}, result);
  }

  HostError InvokeByRef(DispId member, InvokeFlags flags, std::span<Value> args, Value& result) override {
    return InvokeInto(member, flags, args, args, result);
  }

  HResult GetAsText(DispId member, std::string& text) override {
    ScopedVariant value;
    HRESULT hr = Call(member, kReadOrCall, {}, {}, value.Get());
    if (hr != kOk) return hr;
    ScopedVariant converted;
    hr = VariantChangeTypeEx(converted.Get(), value.Get(), LOCALE_USER_DEFAULT, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    text = TextOf(V_BSTR(converted.Get()));
    return kOk;
  }

  HResult GetIdOfName(const std::string& name, DispId& id) override {
    std::wstring wide = Widen(name);
    LPOLESTR names[] = {wide.data()};
    DISPID dispid = DISPID_UNKNOWN;
    // Rejected by a busy host means not executed: safe to send again.
    HRESULT hr = session_.retry().SendWhileRejected(
        [&] { return dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid); });
    if (FAILED(hr)) return hr;
    id = dispid;
    return kOk;
  }

  HResult Query(const std::string& iid, HostRef& out) override {
    out.reset();
    IID id;
    std::wstring wide = Widen(iid);
    HRESULT hr = IIDFromString(wide.c_str(), &id);
    if (FAILED(hr)) return hr;
    // Every listed interface derives from IDispatch, so what the query hands out is called as one.
    ComPtr<IDispatch> dispatch;
    hr = session_.retry().SendWhileRejected([&] {
      return dispatch_->QueryInterface(id, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf()));
    });
    if (FAILED(hr)) return hr;
    if (!dispatch) return kNoInterface;
    out = WrapDispatch(session_, std::move(dispatch));
    return kOk;
  }

 private:
  // out, when given, is args itself: its by-reference arguments are read back after the call.
  HostError InvokeInto(DispId member, InvokeFlags flags, std::span<const Value> args, std::span<Value> out,
                       Value& result) {
    result = Value::Empty();
    ScopedVariant value;
    const bool put = flags.Has(InvokeFlags::kPut);
    HostError error = Call(member, flags, args, out, put ? nullptr : value.Get());
    if (error != kOk) return error;
    return put ? kOk : FromVariant(session_, *value.Get(), result);
  }

  HostError Call(DispId member, InvokeFlags flags, std::span<const Value> args, std::span<Value> out,
                 VARIANT* result) {
    // DISPPARAMS wants the last argument first.
    const size_t count = args.size();
    std::vector<ScopedVariant> wire(count);
    std::vector<ByRefSlot> byRefSlots(count);
    for (size_t i = 0; i < count; ++i) {
      HRESULT hr = ToVariant(
          args[i],
          [](const HostRef& object, ComPtr<IDispatch>& dispatch) -> HRESULT {
            // Only the program's own COM objects can travel as arguments.
            auto* com = dynamic_cast<ComObject*>(object.get());
            if (!com) return E_INVALIDARG;
            dispatch = com->dispatch();
            return S_OK;
          },
          &byRefSlots[i], wire[count - 1 - i]);
      if (FAILED(hr)) return hr;
    }
    std::vector<VARIANTARG> raw(count);
    for (size_t i = 0; i < count; ++i) raw[i] = *wire[i].Get();

    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = count ? raw.data() : nullptr;
    params.cArgs = static_cast<UINT>(count);
    if (flags.Has(InvokeFlags::kPut)) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    // A busy host's message filter rejects the call without executing it, so sending it again is
    // safe: it is sent again until the host takes it or the call's deadline has passed. (Windows
    // first asks our filter's RetryRejectedCall; what it gives up on, and every rejection under
    // Wine, comes back here.)
    // The number the send returns is the raised error's own.
    HostError raised;
    session_.retry().SendWhileRejected([&] {
      EXCEPINFO exception{};
      UINT argError = 0;
      const HRESULT hr = dispatch_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(flags.bits),
                                           &params, result, &exception, &argError);
      raised = RaisedException(hr, exception);
      return raised.number();
    });
    if (raised != kOk) return raised;
    // The host's values of the arguments passed by reference, read from where they lived.
    for (size_t i = 0; i < out.size() && i < count; ++i) {
      if (!out[i].byRef || out[i].type == ValueType::kObject) continue;
      Value back;
      if (FAILED(FromVariant(session_, raw[count - 1 - i], back))) continue;
      out[i] = std::move(back);
      out[i].byRef = true;
    }
    return raised;
  }

  HostSession& session_;
  ComPtr<IDispatch> dispatch_;
};

HostRef WrapDispatch(HostSession& session, ComPtr<IDispatch> dispatch) {
  return std::make_shared<ComObject>(session, std::move(dispatch));
}

}  // namespace

HResult ConnectRunningObject(HostSession& session, const std::string& progId, const std::string& iid,
                             HostRef& out) {
  out.reset();
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(Widen(progId).c_str(), &clsid);
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> running;
  hr = GetActiveObject(clsid, nullptr, &running);
  if (FAILED(hr)) return hr;
  if (!running) return kUnavailable;
  IID id;
  hr = IIDFromString(Widen(iid).c_str(), &id);
  if (FAILED(hr)) return hr;
  // The first call that reaches the application: a busy one rejects it like any other.
  ComPtr<IDispatch> dispatch;
  hr = session.retry().SendWhileRejected([&] {
    return running->QueryInterface(id, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf()));
  });
  if (FAILED(hr)) return hr;
  if (!dispatch) return kNoInterface;
  out = WrapDispatch(session, std::move(dispatch));
  return kOk;
}

namespace {

// The program's message filter. When the application's filter answers SERVERCALL_RETRYLATER,
// Windows asks here whether to send the call again: yes, after a back-off, until the call's
// deadline. A call rejected outright (SERVERCALL_REJECTED) fails at once and is sent again by
// SendWhileRejected. Wine 8 never asks a caller's filter; there every rejection comes back as
// RPC_E_CALL_REJECTED.
class RetryingFilter final : public SingleInterfaceObject<IMessageFilter> {
 public:
  explicit RetryingFilter(CallRetry& retry) : retry_(retry) {}

  // The program serves no calls of its own; whatever arrives is let through.
  STDMETHODIMP_(DWORD) HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return SERVERCALL_ISHANDLED;
  }
  STDMETHODIMP_(DWORD) RetryRejectedCall(HTASK, DWORD elapsedMs, DWORD rejectType) override {
    if (rejectType != SERVERCALL_RETRYLATER) return static_cast<DWORD>(-1);
    const std::optional<std::chrono::milliseconds> pause =
        retry_.FilterRetryPause(std::chrono::milliseconds{elapsedMs});
    return pause ? static_cast<DWORD>(pause->count()) : static_cast<DWORD>(-1);
  }
  STDMETHODIMP_(DWORD) MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }

 private:
  CallRetry& retry_;
};

}  // namespace

IMessageFilter* NewRetryingFilter(CallRetry& retry) { return new RetryingFilter(retry); }

namespace {

// The filter registered for the thread's apartment while it lives.
class ScopedMessageFilter {
 public:
  ScopedMessageFilter(bool comReady, CallRetry& retry) {
    if (!comReady) return;
    ComPtr<IMessageFilter> filter;
    Adopt(filter, NewRetryingFilter(retry));
    registered_ = SUCCEEDED(CoRegisterMessageFilter(filter.Get(), previous_.GetAddressOf()));
  }
  ~ScopedMessageFilter() {
    if (!registered_) return;
    ComPtr<IMessageFilter> ours;
    CoRegisterMessageFilter(previous_.Get(), ours.GetAddressOf());
  }
  ScopedMessageFilter(const ScopedMessageFilter&) = delete;
  ScopedMessageFilter& operator=(const ScopedMessageFilter&) = delete;

 private:
  ComPtr<IMessageFilter> previous_;
  bool registered_ = false;
};

}  // namespace

struct TransportSession::State {
  explicit State(CallRetry& retry) : filter(com.Succeeded(), retry) {}
  ScopedComInitializer com;
  ScopedMessageFilter filter;  // revoked before COM is uninitialised
};

TransportSession::TransportSession(HostSession& session) : state_(std::make_unique<State>(session.retry())) {}

TransportSession::~TransportSession() = default;

}  // namespace quendal::host
