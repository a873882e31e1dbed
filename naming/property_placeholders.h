// "%{name}" placeholders filled from the properties stored with the processed document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_ref.h"
#include "messages/result.h"
#include "naming/template_text.h"

namespace quendal {

// The counts and property names read by the expansions of one naming pass, by set and property
// index: the document's property sets cannot change within a pass, so the name template's
// expansion reads none of them again after the folder template's. What failed to be read is not
// kept and is read again. Values are not kept: each is read where its name is used.
class PropertyWalk {
 public:
  explicit PropertyWalk(host::HostRef propertySets) : propertySets_(std::move(propertySets)) {}
  // Fills from the property sets what the walk can in the template pieces of text (no check for
  // what is left).
  void Fill(TemplateText& text);

 private:
  host::HostRef propertySets_;
  struct Set {
    std::optional<std::int16_t> count;
    std::vector<std::optional<std::string>> names;  // by property index - 1
  };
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
