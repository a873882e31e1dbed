// "%{name}" placeholders filled from the properties stored with the processed document.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_ref.h"
#include "messages/result.h"
#include "naming/template_text.h"

namespace quendal {

// What one naming pass has read of the document's property sets, shared by its expansions: the
// property sets cannot change within a pass, so the name template's expansion reads nothing again
// that the folder template's has read. What failed to be read is not kept and is read again.
// Values are not kept: each is read where its name is used.
//
// A placeholder's property is asked of each set by its name (a collection's Item also takes a
// text), which costs a few calls per set instead of two per property. The result is always the
// one a walk over every property by index, in order, gives: wherever the answers by name cannot
// show that (a host that matched the name in another letter case, a name or value it cannot
// report, a value that brings in a placeholder, so that the order within the set counts), that
// set is walked instead. A host whose collections refuse a name clears byName, which the run
// keeps, and from then on every set is walked.
class PropertyWalk {
 public:
  PropertyWalk(host::HostRef propertySets, bool& byName)
      : propertySets_(std::move(propertySets)), byName_(byName) {}
  // Fills from the property sets what the walk can in the template pieces of text (no check for
  // what is left).
  void Fill(TemplateText& text);

 private:
  // A set's answer to a name asked: none (absent), the property of exactly that name, or one of
  // another name (a host that does not regard letter case), which has the set walked.
  struct Asked {
    host::HostRef property;
    bool otherName = false;
  };
  struct Set {
    host::HostRef ref;
    std::optional<std::int16_t> count;
    std::vector<std::optional<std::string>> names;  // by property index - 1
    std::map<std::string, Asked, std::less<>> asked;
  };
  enum class Answer { kAbsent, kFound, kWalk };

  bool FetchSet(std::int16_t index, Set& set);
  Answer Ask(Set& set, const std::string& name);
  // Fills from set by name; false, with text as it was, when the set is to be walked instead.
  bool FillByName(Set& set, TemplateText& text);
  void WalkSet(Set& set, TemplateText& text);

  host::HostRef propertySets_;
  bool& byName_;
  std::optional<std::int16_t> setCount_;
  std::vector<Set> sets_;  // by set index - 1
};

// Fills "%{name}" placeholders of text in place from the walk's property sets; fails, naming the
// first placeholder left, when a placeholder is left that no property fills. The walk is shared
// by the other expansions of the same pass.
Status ExpandPropertyPlaceholders(std::string& text, PropertyWalk& walk);
// The same over a template with literal pieces: only its template pieces are searched, filled and
// checked.
Status ExpandPropertyPlaceholders(TemplateText& text, PropertyWalk& walk);

// Whether text holds a "%{"; if so, name is that first placeholder's name: the text after it up
// to the next "}", the next "%{" or the end, whichever comes first (it may be empty).
bool FindMissingPlaceholder(const std::string& text, std::string& name);

}  // namespace quendal
