// Fills "%{name}" placeholders from the document's property sets. Every host call crosses into
// the CAD process, so the walk makes none for a text without "%{", stops as soon as none is left,
// reads a value only when its placeholder occurs, and reads no count or name twice in one naming
// pass. A set or property that cannot be read is passed over (and tried again by the next
// expansion); the check for what is left always runs.
#include "naming/property_placeholders.h"

#include <algorithm>
#include <cstdint>

#include "host/host_automation.h"
#include "naming/template_text.h"
#include "naming/text.h"

namespace quendal {
namespace {

constexpr char kOpen[] = "%{";

bool HasPlaceholder(const TemplateText& text) { return TemplateContains(text, kOpen); }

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

Status ExpandPropertyPlaceholders(TemplateText& text, PropertyWalk& walk) {
  if (HasPlaceholder(text)) walk.Fill(text);
  std::string missing;
  if (FindMissingPlaceholder(text, missing)) return Failure::PropertyMissing(missing);
  return Success();
}

Status ExpandPropertyPlaceholders(std::string& text, PropertyWalk& walk) {
  TemplateText pieces = MakeTemplateText(text);
  Status filled = ExpandPropertyPlaceholders(pieces, walk);
  text = JoinedText(pieces);
  return filled;
}

void PropertyWalk::Fill(TemplateText& text) {
  const host::HostRef& sets = propertySets_;
  if (!setCount_) {
    const host::HostResult<std::int16_t> count = host::GetPropertySetCount(sets);
    if (!count.ok()) return;
    setCount_ = count.value();
    sets_.resize(static_cast<std::size_t>(std::max<std::int16_t>(*setCount_, 0)));
  }
  for (std::int16_t i = 1; i > 0 && i <= *setCount_ && HasPlaceholder(text); ++i) {
    Set& known = sets_[static_cast<std::size_t>(i - 1)];
    // The set itself is fetched only when something of it has to be read.
    host::HostRef set;
    auto fetchSet = [&] {
      if (!set) {
        host::HostResult<host::HostRef> r = host::GetPropertySet(sets, i);
        if (r.ok()) set = std::move(r).value();
      }
      return set != nullptr;
    };
    if (!known.count) {
      if (!fetchSet()) continue;
      const host::HostResult<std::int16_t> count = host::GetPropertyCount(set);
      if (!count.ok()) continue;
      known.count = count.value();
      known.names.resize(static_cast<std::size_t>(std::max<std::int16_t>(*known.count, 0)));
    }
    for (std::int16_t j = 1; j > 0 && j <= *known.count && HasPlaceholder(text); ++j) {
      std::optional<std::string>& name = known.names[static_cast<std::size_t>(j - 1)];
      host::HostRef property;
      if (!name) {
        if (!fetchSet()) break;
        host::HostResult<host::HostRef> p = host::GetProperty(set, j);
        if (!p.ok()) continue;
        const host::HostResult<std::string> read = host::GetPropertyName(p.value());
        if (!read.ok()) continue;
        name = read.value();
        property = std::move(p).value();
      }
      const std::string find = kOpen + *name + "}";
      if (!TemplateContains(text, find)) continue;
      if (!property) {
        if (!fetchSet()) break;
        host::HostResult<host::HostRef> p = host::GetProperty(set, j);
        if (!p.ok()) continue;
        property = std::move(p).value();
      }
      const host::HostResult<std::string> value = host::GetPropertyValueText(property);
      if (!value.ok()) continue;
      ReplaceInTemplate(text, find, PathSafeValue(value.value()));
    }
  }
}

}  // namespace quendal
