// Fills "%{name}" placeholders from the document's property sets. Every host call crosses into
// the CAD process, so the walk makes none for a text without "%{", stops as soon as none is left,
// and reads a value only when its placeholder occurs. A set or property that cannot be read is
// passed over; the check for what is left always runs.
#include "naming/property_placeholders.h"

#include <algorithm>
#include <cstdint>

#include "host/host_automation.h"
#include "host/host_link.h"
#include "messages/messages.h"
#include "naming/text.h"

namespace quendal {
namespace {

constexpr char kOpen[] = "%{";

bool HasPlaceholder(const std::string& text) { return text.find(kOpen) != std::string::npos; }

void FillFromSet(const host::HostRef& set, std::string& text) {
  const host::HostResult<std::int16_t> count = host::GetPropertyCount(set);
  if (!count.ok()) return;
  for (std::int16_t j = 1; j > 0 && j <= count.value && HasPlaceholder(text); ++j) {
    const host::HostResult<host::HostRef> property = host::GetProperty(set, j);
    if (!property.ok()) continue;
    const host::HostResult<std::string> name = host::GetPropertyName(property.value);
    if (!name.ok()) continue;
    const std::string find = kOpen + name.value + "}";
    if (text.find(find) == std::string::npos) continue;
    const host::HostResult<std::string> value = host::GetPropertyValueText(property.value);
    if (!value.ok()) continue;
    ReplaceAll(text, find, PathSafeValue(value.value));
  }
}

}  // namespace

bool FindMissingPlaceholder(const std::string& text, std::string& name) {
  const std::string::size_type open = text.find(kOpen);
  if (open == std::string::npos) return false;
  const std::string::size_type start = open + 2;
  std::string::size_type end = text.find('}', start);
  end = std::min(end, text.find(kOpen, start));
  name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

std::string& ExpandPropertyPlaceholders(std::string& text) {
  if (HasPlaceholder(text)) {
    const host::HostRef& sets = TheHostLink().propertySets;
    const host::HostResult<std::int16_t> count = host::GetPropertySetCount(sets);
    if (count.ok()) {
      for (std::int16_t i = 1; i > 0 && i <= count.value && HasPlaceholder(text); ++i) {
        const host::HostResult<host::HostRef> set = host::GetPropertySet(sets, i);
        if (set.ok()) FillFromSet(set.value, text);
      }
    }
  }
  std::string missing;
  if (FindMissingPlaceholder(text, missing)) {
    ShowPropertyMissing(missing);
    EndRun();
  }
  return text;
}

}  // namespace quendal
