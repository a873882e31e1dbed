#include "export/dxf_entities.h"

#include <cstddef>

#include "platform/small_file.h"

namespace quendal {
namespace {

constexpr std::size_t kDxfReadLimit = std::size_t{256} << 20;

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool DxfTextHasEntities(std::string_view text) {
  // A DXF file is pairs of lines: a group code, then its value. Group 0 starts an object;
  // "SECTION" with group 2 "ENTITIES" opens the entities, "ENDSEC" closes them.
  bool inEntities = false;
  bool sectionNamed = false;  // the last pair was 0/SECTION: the next one names it
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view code = Trimmed(text.substr(at, end - at));
    at = end + 1;
    if (at > text.size()) break;
    end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view value = Trimmed(text.substr(at, end - at));
    at = end + 1;
    if (sectionNamed) {
      sectionNamed = false;
      if (code == "2") {
        inEntities = value == "ENTITIES";
        continue;
      }
    }
    if (code != "0") continue;
    if (value == "SECTION") {
      sectionNamed = true;
    } else if (value == "ENDSEC" || value == "EOF") {
      inEntities = false;
    } else if (inEntities) {
      return true;
    }
  }
  return false;
}

bool DxfFileHasEntities(const std::string& path) {
  std::string bytes;
  if (ReadSmallFile(path, kDxfReadLimit, bytes) != SmallFileRead::kRead) return true;
  return DxfTextHasEntities(bytes);
}

}  // namespace quendal
