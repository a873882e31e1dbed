// The stand-in host's trace: one JSON object per line, written and flushed as each event happens,
// keys in the order they are added. Separators are ", " and ": " so that lines read like the
// examples in the documentation.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace quendal::standin {

using TraceEvent = nlohmann::ordered_json;

// One line of text for an event. Text that is not valid UTF-8 is written with U+FFFD in place of
// the bad bytes.
std::string TraceLine(const TraceEvent& event);

class TraceWriter {
 public:
  explicit TraceWriter(std::ostream& out) : out_(out) {}
  void Write(const TraceEvent& event);

 private:
  std::ostream& out_;
};

}  // namespace quendal::standin
