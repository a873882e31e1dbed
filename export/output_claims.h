// The output files of one run, each claimed by the first document that plans it, so that no
// file is written for two documents of a run and none of them overwrites another's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "messages/failure.h"

namespace quendal {

class OutputClaims {
 public:
  // Claims every file of paths for document (its full name), unless one of them is claimed by
  // another document already: then none is claimed, and the failure names that file and the
  // document it belongs to. Paths are compared as the platform compares them.
  [[nodiscard]] std::optional<Failure> Claim(const std::vector<std::string>& paths, const std::string& document);

 private:
  std::map<std::string, std::string> claimed_;  // the path's key, the document that claimed it
};

}  // namespace quendal
