// Scenarios of the stand-in host that many tests start from, for the real process and the
// in-process model alike.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace quendal::testing {

// A one-document scenario: the document at fullName, active, with the given property sets.
inline nlohmann::json OneDocumentScenario(const std::string& fullName, nlohmann::json propertySets,
                                          int type = 1) {
  return {
      {"documents", {{{"fullName", fullName}, {"type", type}, {"propertySets", std::move(propertySets)}}}},
      {"active", 0},
      {"faults", nlohmann::json::array()}};
}

}  // namespace quendal::testing
