/*
 * Turns an event into one line of JSON, walking objects and arrays recursively to place the
 * separators and leaving keys and scalars to the library.
 */
#include "standin/trace.h"

namespace quendal::standin {
namespace {

void Append(const TraceEvent& value, std::string& out) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      // Wrapped as a JSON string, the key gets its quotes and escapes from the last branch.
      Append(TraceEvent(it.key()), out);
      out += ": ";
      Append(it.value(), out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const TraceEvent& item : value) {
      if (!first) out += ", ";
      first = false;
      Append(item, out);
    }
    out += ']';
  } else {
    // Indent -1 adds no line breaks, and those inside strings are escaped.
    out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
}

}  // namespace

std::string TraceLine(const TraceEvent& event) {
  std::string line;
  Append(event, line);
  return line;
}

void TraceWriter::Write(const TraceEvent& event) {
  out_ << TraceLine(event) << '\n';
  out_.flush();
}

}  // namespace quendal::standin
