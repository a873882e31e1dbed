// The stand-in CAD application's object model in this process, reached through the dispatch
// layer's HostObject as the program reaches the real process: the gateway (HostAutomation) and
// everything above it run against the very model cad-standin serves, without a process, a socket
// or a wire between. Each object stands for one reference the model handed out and releases it
// when dropped; a call the model rejects while busy is sent again as the transports do; a host
// told to exit at a call is gone from then on, as a process that ended would be.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/call_retry.h"
#include "host/dispatch.h"
#include "host/host_session.h"
#include "host/value_text.h"
#include "platform/platform.h"
#include "standin/object_model.h"
#include "standin/scenario.h"
#include "support/in_memory_host.h"

namespace quendal::testing {

class InProcessHost {
 public:
  // stepTimeStamp: written into STEP copies, so that they come out the same every time. The
  // objects belong to a session of their own on platform, waiting as times say.
  InProcessHost(Platform& platform, const nlohmann::json& scenario,
                std::string stepTimeStamp = "2026-12-22T09:05:07", const host::SessionTimes& times = {})
      : state_(std::make_shared<State>(platform, Parse(scenario), std::move(stepTimeStamp), times)) {}

  // The running application, asked for iid, as the transport's ConnectRunningObject hands it out.
  host::HResult Connect(const std::string& iid, host::HostRef& out) {
    out.reset();
    if (state_->gone) return host::kUnavailable;
    const standin::Reply reply = state_->host.model().ConnectApplication(iid);
    host::Value value = Object::FromModel(state_, reply.value);
    if (reply.error != host::kOk) return reply.error;
    out = std::move(value.object);
    return out ? host::kOk : host::kNoInterface;
  }
  // The application under the interface the program attaches with.
  host::HostRef Application() {
    host::HostRef application;
    EXPECT_EQ(Connect("{DED89DB0-45B6-11CE-B307-0800363A1E02}", application), host::kOk);
    return application;
  }

  standin::ObjectModel& model() { return state_->host.model(); }
  // The model's trace so far, each line parsed; Calls() only its dispatch calls (lines with "n").
  std::vector<nlohmann::json> Trace() const { return state_->host.Events(); }
  std::vector<nlohmann::json> Calls() const {
    std::vector<nlohmann::json> calls;
    for (nlohmann::json& e : Trace()) {
      if (e.contains("n")) calls.push_back(std::move(e));
    }
    return calls;
  }
  std::string Diagnostics() const { return state_->host.Diagnostics(); }
  host::HostSession& session() { return state_->session; }

 private:
  // The model and its trace, shared by every object handed out, so that a reference the program
  // still holds never outlives what it refers to.
  struct State {
    State(Platform& platform, standin::Scenario scenario, std::string stepTimeStamp,
          const host::SessionTimes& times)
        : host(std::move(scenario), std::move(stepTimeStamp)), session(platform, times) {}
    InMemoryHost host;
    host::HostSession session;
    bool gone = false;  // told to exit at a call: every later call finds the host gone
  };

  static standin::Scenario Parse(const nlohmann::json& scenario) {
    standin::Scenario parsed;
    std::string error;
    EXPECT_TRUE(standin::ParseScenario(scenario.dump(), parsed, error)) << error;
    return parsed;
  }

  class Object final : public host::HostObject {
   public:
    Object(std::shared_ptr<State> state, standin::ObjectId id) : state_(std::move(state)), id_(id) {}
    ~Object() override {
      if (!state_->gone) state_->host.model().Release(id_);
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A reference of the model as the program holds it; anything else is the value itself.
    static host::Value FromModel(const std::shared_ptr<State>& state, const host::wire::Value& w) {
      host::Value v = host::WithObjectKind<host::HostRef>(w);
      if (w.type == host::ValueType::kObject) v.object = std::make_shared<Object>(state, w.object);
      return v;
    }

    host::HostError Invoke(host::DispId member, host::InvokeFlags flags, std::span<const host::Value> args,
                           host::Value& result) override {
      result = host::Value::Empty();
      std::vector<host::wire::Value> list;
      for (const host::Value& arg : args) {
        host::wire::Value w = host::WithObjectKind<standin::ObjectId>(arg);
        if (arg.type == host::ValueType::kObject) {
          // Only the model's own references can be passed back to it.
          const auto* own = dynamic_cast<const Object*>(arg.object.get());
          if (!own || own->state_ != state_) return host::kTypeMismatch;
          w.object = own->id_;
        }
        list.push_back(std::move(w));
      }
      standin::Reply reply;
      const host::HResult hr =
          Send([&] { reply = state_->host.model().Invoke(id_, member, flags, list); }, reply);
      // Taken even on failure, so that a reference the model handed out anyway gets released.
      host::Value value = FromModel(state_, reply.value);
      // The number a member raised comes with its text, as the transports read it.
      if (hr != host::kOk) return host::HostError(hr, reply.description);
      result = std::move(value);
      return host::kOk;
    }

    host::HResult GetAsText(host::DispId member, std::string& text) override {
      host::Value value;
      if (host::HResult hr = Invoke(member, host::kReadOrCall, {}, value); hr != host::kOk) return hr;
      return host::ValueToText(value, state_->session.platform().DecimalSeparator(), text);
    }

    host::HResult GetIdOfName(const std::string& name, host::DispId& id) override {
      standin::Reply reply;
      if (host::HResult hr = Send([&] { reply = state_->host.model().LookUp(id_, name); }, reply);
          hr != host::kOk)
        return hr;
      if (reply.value.type != host::ValueType::kI4) return host::kTypeMismatch;
      id = reply.value.i4;
      return host::kOk;
    }

    host::HResult Query(const std::string& iid, host::HostRef& out) override {
      out.reset();
      standin::Reply reply;
      const host::HResult hr = Send([&] { reply = state_->host.model().Query(id_, iid); }, reply);
      host::Value value = FromModel(state_, reply.value);
      if (hr != host::kOk) return hr;
      if (value.type != host::ValueType::kObject) return host::kNoInterface;
      out = std::move(value.object);
      return host::kOk;
    }

    host::HostSession* session() const override { return &state_->session; }

   private:
    // One call of the model: sent again while it is rejected, as the transports do, and the
    // host's error; kDisconnected once the host is gone.
    template <class Call>
    host::HResult Send(Call call, standin::Reply& reply) const {
      return state_->session.retry().SendWhileRejected([&] {
        reply = standin::Reply{};
        if (state_->gone) return host::kDisconnected;
        call();
        if (reply.exitHost) {
          state_->gone = true;
          reply = standin::Reply{};
          return host::kDisconnected;
        }
        return reply.error;
      });
    }

    std::shared_ptr<State> state_;
    standin::ObjectId id_;
  };

  std::shared_ptr<State> state_;
};

}  // namespace quendal::testing
