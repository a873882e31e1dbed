#include "export/output_claims.h"

#include "platform/path_key.h"

namespace quendal {

std::optional<Failure> OutputClaims::Claim(const std::vector<std::string>& paths, const std::string& document) {
  std::vector<std::string> keys;
  keys.reserve(paths.size());
  for (const std::string& path : paths) {
    keys.push_back(PathKey(path));
    const auto taken = claimed_.find(keys.back());
    if (taken != claimed_.end()) return Failure::OutputTaken(path, taken->second);
  }
  // A document's own files are claimed once for it, whatever two of them share.
  for (std::string& key : keys) claimed_.emplace(std::move(key), document);
  return std::nullopt;
}

}  // namespace quendal
