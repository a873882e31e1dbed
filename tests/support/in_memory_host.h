// The stand-in host's object model in this process, its trace and diagnostics kept in memory:
// for the tests and fuzzers that talk to the model without the real process between, in the
// model's own calls (in_process_host.h reaches it through the program's dispatch layer).
#pragma once

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "standin/object_model.h"
#include "standin/scenario.h"
#include "standin/trace.h"

namespace quendal::testing {

// The properties of the sample part's set "Custom": a text, a real, an integer, a boolean and an
// empty value.
inline nlohmann::json SampleProperties() {
  return nlohmann::json::array({{{"name", "Projekt"}, {"value", "P-17"}},
                                {{"name", "Gewicht"}, {"value", 1.25}},
                                {{"name", "Stueck"}, {"value", 4}},
                                {{"name", "Geprueft"}, {"value", true}},
                                {{"name", "Leer"}, {"value", nullptr}}});
}

class InMemoryHost {
 public:
  // stepTimeStamp: written into STEP copies, so that they come out the same every time.
  InMemoryHost(standin::Scenario scenario, std::string stepTimeStamp)
      : writer_(trace_), model_(std::move(scenario), &writer_, &diagnostics_) {
    model_.SetStepTimeStamp(std::move(stepTimeStamp));
  }
  InMemoryHost(const InMemoryHost&) = delete;
  InMemoryHost& operator=(const InMemoryHost&) = delete;

  standin::ObjectModel& model() { return model_; }

  // The trace lines so far, each parsed.
  std::vector<nlohmann::json> Events() const {
    std::vector<nlohmann::json> events;
    std::istringstream in(trace_.str());
    std::string line;
    while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line));
    return events;
  }
  std::string TraceText() const { return trace_.str(); }
  std::string Diagnostics() const { return diagnostics_.str(); }

 private:
  std::ostringstream trace_;
  std::ostringstream diagnostics_;
  standin::TraceWriter writer_;
  standin::ObjectModel model_;
};

}  // namespace quendal::testing
