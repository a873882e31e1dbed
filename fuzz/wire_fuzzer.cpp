// Any bytes a client can send: framed in arbitrary pieces, decoded, round-tripped through the
// encoder, and handled by the stand-in's object model loaded with a small fixed scenario.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/wire.h"
#include "standin/object_model.h"
#include "standin/scenario.h"
#include "standin/trace.h"
#include "support/fuzz_check.h"
#include "support/in_memory_host.h"
#include "support/temp_files.h"

namespace quendal {
namespace {

using testing::Check;

namespace fs = std::filesystem;
namespace wire = host::wire;

bool SameRequest(const wire::Request& a, const wire::Request& b) {
  return a.type == b.type && a.object == b.object && a.text == b.text && a.member == b.member &&
         a.flags == b.flags && a.args == b.args;
}

// The folder the host may write into: every file name a request carries to the picture or STEP
// writer is moved below it, so no input can write elsewhere on the machine.
struct Sandbox {
  Sandbox() {
    closed = (folder / "Konstruktion/Lager.par").string();
    fs::create_directories(folder / "Konstruktion");
    std::ofstream(closed) << "model";
    nlohmann::json properties = testing::SampleProperties();
    properties.push_back({{"name", "Roh"}, {"value", {{"bytes", "ff00c328"}}}});
    const nlohmann::json scenario = {
        {"documents",
         {{{"fullName", (folder / "Konstruktion/Halter.par").string()},
           {"propertySets",
            {{{"name", "Custom"},
              {"properties", properties}},
             {{"name", "Viele"}, {"count", 70000}, {"properties", nlohmann::json::array()}}}}},
          {{"fullName", closed}, {"type", 3}, {"open", false}, {"count", -1}},
          {{"fullName", "/nirgends/Plan.dft"}, {"type", 2}, {"saved", false}}}},
        {"active", 0},
        {"faults",
         {{{"object", "window"}, {"member", 4}, {"document", closed}},
          {{"object", "coordinateSystems"}, {"qi", true}},
          {{"call", 40}}}}};
    std::string error;
    Check(standin::ParseScenario(scenario.dump(), this->scenario, error), "the fixed scenario parses");
  }
  // A writer's file name, kept to its extension and put below the folder; an odd first byte
  // asks for a folder that does not exist.
  std::string Confine(const std::string& name) const {
    std::string ext;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot <= 6 &&
        name.find_first_of(std::string("/\0", 2), dot) == std::string::npos)
      ext = name.substr(dot);
    const bool missing = !name.empty() && (static_cast<unsigned char>(name[0]) & 1) != 0;
    return (folder / (missing ? "fehlt/out" : "out")).string() + ext;
  }

  testing::TempFolder temp;
  fs::path folder = temp.path();
  std::string closed;
  standin::Scenario scenario;
};

// Small sizes keep a picture request quick; NaN and infinities stay as they are.
void ConfineNumber(wire::Value& v) {
  if (v.type == host::ValueType::kR8) v.r8 = std::fmod(v.r8, 8.0);
  if (v.type == host::ValueType::kI4) v.i4 %= 8;
  if (v.type == host::ValueType::kI2) v.i2 = static_cast<std::int16_t>(v.i2 % 8);
}

void Confine(const Sandbox& sandbox, wire::Request& request) {
  if (request.type != wire::RequestType::kInvoke || (request.member != 35 && request.member != 37)) return;
  for (wire::Value& arg : request.args) {
    if (arg.type == host::ValueType::kBstr) arg.text = sandbox.Confine(arg.text);
    ConfineNumber(arg);
  }
}

void CheckReplyRoundTrip(const wire::Reply& reply) {
  std::string payload;
  Check(wire::EncodeReply(reply, payload), "every reply the host makes can be sent");
  wire::Reply again;
  std::string error;
  Check(wire::DecodeReply(payload, again, error), "an encoded reply decodes");
  Check(again.error == reply.error && again.value == reply.value, "reply round trip");
}

}  // namespace
}  // namespace quendal

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendal;
  static const Sandbox* sandbox = new Sandbox();
  if (size == 0) return 0;

  testing::InMemoryHost fakeHost(sandbox->scenario, "2026-12-22T09:05:07");
  standin::ObjectModel& model = fakeHost.model();

  // The first byte decides how the stream is cut into the pieces a socket read might deliver.
  const std::size_t piece = 1 + data[0] % 23;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  wire::FrameReader reader;
  std::string payload;
  for (std::size_t at = 0; at < stream.size() && !reader.Broken(); at += piece) {
    reader.Append(stream.substr(at, piece));
    while (reader.Next(payload)) {
      Check(payload.size() <= wire::kMaxFrame, "no frame beyond the limit");
      std::string error;

      wire::Reply reply;
      if (wire::DecodeReply(payload, reply, error)) {
        std::string encoded;
        Check(wire::EncodeReply(reply, encoded) && encoded == payload,
              "decoded reply encodes to the same bytes");
      } else {
        Check(!error.empty(), "a refused reply says why");
      }

      wire::Request request;
      error.clear();
      if (!wire::DecodeRequest(payload, request, error)) {
        Check(!error.empty(), "a refused request says why");
        continue;
      }
      std::string encoded;
      Check(wire::EncodeRequest(request, encoded) && encoded == payload,
            "decoded request encodes to the same bytes");
      wire::Request again;
      Check(wire::DecodeRequest(encoded, again, error) && SameRequest(again, request), "request round trip");

      Confine(*sandbox, request);
      const standin::Reply answer = model.Handle(request);
      if (answer.exitHost) break;
      CheckReplyRoundTrip({answer.error, answer.value});
    }
  }
  model.Disconnect();
  Check(model.HeldReferences() == 0, "a disconnect drops every reference");
  return 0;
}
