// Fills "%{name}" placeholders from the document's property sets. Every host call crosses into
// the CAD process, so the expansion makes none for a text without "%{", stops as soon as none is
// left, asks each set for the placeholders' names rather than walking its properties where the
// host allows, reads a value only when its placeholder occurs, and reads no count, name or answer
// twice in one naming pass. A set or property that cannot be read is passed over (and tried again
// by the next expansion); the check for what is left always runs.
#include "naming/property_placeholders.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "host/host_automation.h"
#include "naming/template_text.h"
#include "naming/text.h"

namespace quendal {
namespace {

constexpr char kOpen[] = "%{";

bool HasPlaceholder(const TemplateText& text) { return TemplateContains(text, kOpen); }

std::string Placeholder(const std::string& name) { return kOpen + name + "}"; }

// More occurrences than this are not asked for by name: the set is walked.
constexpr std::size_t kMostOccurrences = 32;

// The names a walk could find placeholders of in the template pieces: every text between a "%{"
// and a later "}" of the same piece (not only the next one, since a property name may hold "}"),
// each with the number of its occurrences, in the order they start and end.
struct Occurrences {
  std::vector<std::string> names;
  std::map<std::string, int, std::less<>> count;
  int Of(const std::string& name) const {
    const auto it = count.find(name);
    return it == count.end() ? 0 : it->second;
  }
};

std::optional<Occurrences> FindOccurrences(const TemplateText& text) {
  Occurrences found;
  std::size_t total = 0;
  for (const TemplatePiece& piece : text.pieces) {
    if (piece.literal) continue;
    const std::string& t = piece.text;
    for (std::string::size_type open = t.find(kOpen); open != std::string::npos;
         open = t.find(kOpen, open + 1)) {
      for (std::string::size_type close = t.find('}', open + 2); close != std::string::npos;
           close = t.find('}', close + 1)) {
        if (++total > kMostOccurrences) return std::nullopt;
        std::string name = t.substr(open + 2, close - open - 2);
        if (found.count[name]++ == 0) found.names.push_back(std::move(name));
      }
    }
  }
  return found;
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
  if (!setCount_) {
    const host::HostResult<std::int16_t> count = host::GetPropertySetCount(propertySets_);
    if (!count.ok()) return;
    setCount_ = count.value();
    sets_.resize(static_cast<std::size_t>(std::max<std::int16_t>(*setCount_, 0)));
  }
  for (std::int16_t i = 1; i > 0 && i <= *setCount_ && HasPlaceholder(text); ++i) {
    Set& set = sets_[static_cast<std::size_t>(i - 1)];
    if (!set.count) {
      if (!FetchSet(i, set)) continue;
      const host::HostResult<std::int16_t> count = host::GetPropertyCount(set.ref);
      if (!count.ok()) continue;
      set.count = count.value();
      set.names.resize(static_cast<std::size_t>(std::max<std::int16_t>(*set.count, 0)));
    }
    // A set a walk finds nothing in is not asked either.
    if (*set.count <= 0) continue;
    if (byName_ && FillByName(set, text)) continue;
    WalkSet(set, text);
  }
}

bool PropertyWalk::FetchSet(std::int16_t index, Set& set) {
  if (!set.ref) {
    host::HostResult<host::HostRef> r = host::GetPropertySet(propertySets_, index);
    if (r.ok()) set.ref = std::move(r).value();
  }
  return set.ref != nullptr;
}

PropertyWalk::Answer PropertyWalk::Ask(Set& set, const std::string& name) {
  if (const auto it = set.asked.find(name); it != set.asked.end()) {
    if (it->second.otherName) return Answer::kWalk;
    return it->second.property ? Answer::kFound : Answer::kAbsent;
  }
  host::HostResult<host::HostRef> property = host::GetPropertyByName(set.ref, name);
  if (!property.ok()) {
    if (property.error() == host::kBadIndex) {
      set.asked.emplace(name, Asked{});
      return Answer::kAbsent;
    }
    // The host's collections do not take names (or not these): the walk serves the rest of the run.
    byName_ = false;
    return Answer::kWalk;
  }
  // A host that matches names without regard to letter case may hand back another property than
  // the walk, which compares exactly, would find.
  const host::HostResult<std::string> read = host::GetPropertyName(property.value());
  if (!read.ok()) return Answer::kWalk;
  if (read.value() != name) {
    set.asked.emplace(name, Asked{nullptr, true});
    return Answer::kWalk;
  }
  set.asked.emplace(name, Asked{std::move(property).value(), false});
  return Answer::kFound;
}

// The walk fills a set's properties in their order, each one's value becoming template text that
// later properties may fill in turn. Filling the found properties one after the other by name
// gives the same text as long as no fill changes how often the placeholder of another property of
// the set occurs (a value that holds one, or makes one with the text around it, or a placeholder
// overlapping another): then their order does not count. Where it would, the set is walked.
bool PropertyWalk::FillByName(Set& set, TemplateText& text) {
  const TemplateText before = text;
  auto walkInstead = [&] {
    text = before;
    return false;
  };
  std::optional<Occurrences> occurrences = FindOccurrences(text);
  if (!occurrences) return walkInstead();
  std::set<std::string, std::less<>> filled;
  for (;;) {
    // Asking more names than the set holds properties costs more than walking it.
    std::size_t unknown = 0;
    for (const std::string& name : occurrences->names) unknown += set.asked.count(name) == 0 ? 1 : 0;
    if (unknown > static_cast<std::size_t>(*set.count)) return walkInstead();
    const std::string* next = nullptr;
    for (const std::string& name : occurrences->names) {
      const Answer answer = Ask(set, name);
      if (answer == Answer::kWalk) return walkInstead();
      // A property whose own name holds "%{" or "}" overlaps other placeholders: one fill may take
      // away one occurrence of another and make a new one, which no count shows. The walk decides.
      if (answer == Answer::kFound && name.find_first_of("%}") != std::string::npos) return walkInstead();
      if (answer == Answer::kFound && !next && filled.count(name) == 0) next = &name;
    }
    if (!next) return true;
    const std::string name = *next;
    filled.insert(name);
    const host::HostResult<std::string> value = host::GetPropertyValueText(set.asked.at(name).property);
    // The walk passes over an unreadable value and goes on in the same set.
    if (!value.ok()) return walkInstead();
    ReplaceInTemplate(text, Placeholder(name), PathSafeValue(value.value()));

    std::optional<Occurrences> after = FindOccurrences(text);
    if (!after) return walkInstead();
    if (after->Of(name) != 0) return walkInstead();
    std::set<std::string, std::less<>> changed;
    for (const std::string& other : occurrences->names) {
      if (other != name && after->Of(other) != occurrences->Of(other)) changed.insert(other);
    }
    for (const std::string& other : after->names) {
      if (after->Of(other) != occurrences->Of(other)) changed.insert(other);
    }
    for (const std::string& other : changed) {
      if (Ask(set, other) != Answer::kAbsent) return walkInstead();
    }
    occurrences = std::move(after);
  }
}

void PropertyWalk::WalkSet(Set& set, TemplateText& text) {
  for (std::int16_t j = 1; j > 0 && j <= *set.count && HasPlaceholder(text); ++j) {
    std::optional<std::string>& name = set.names[static_cast<std::size_t>(j - 1)];
    host::HostRef property;
    if (!name) {
      host::HostResult<host::HostRef> p = host::GetProperty(set.ref, j);
      if (!p.ok()) continue;
      const host::HostResult<std::string> read = host::GetPropertyName(p.value());
      if (!read.ok()) continue;
      name = read.value();
      property = std::move(p).value();
    }
    const std::string find = Placeholder(*name);
    if (!TemplateContains(text, find)) continue;
    if (!property) {
      host::HostResult<host::HostRef> p = host::GetProperty(set.ref, j);
      if (!p.ok()) continue;
      property = std::move(p).value();
    }
    const host::HostResult<std::string> value = host::GetPropertyValueText(property);
    if (!value.ok()) continue;
    ReplaceInTemplate(text, find, PathSafeValue(value.value()));
  }
}

}  // namespace quendal
