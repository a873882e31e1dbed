// "%{name}" placeholders filled from the properties stored with the processed document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "naming/template_text.h"

namespace quendal {

// The counts and property names read by the expansions of one naming pass, by set and property
// index: the document's property sets cannot change within a pass, so the name template's
// expansion reads none of them again after the folder template's. What failed to be read is not
// kept and is read again. Values are not kept: each is read where its name is used.
class PropertyWalk {
 public:
  // Fills from TheHostLink().propertySets what the walk can in the template pieces of text (no
  // check for what is left).
  void Fill(TemplateText& text);

 private:
  struct Set {
    std::optional<std::int16_t> count;
    std::vector<std::optional<std::string>> names;  // by property index - 1
  };
  std::optional<std::int16_t> setCount_;
  std::vector<Set> sets_;  // by set index - 1
};

// Fills "%{name}" placeholders from TheHostLink().propertySets; ends the run with a message when
// one is left. Changes text in place and returns it. The first form shares walk with the other
// expansions of the same pass; the second walks on its own.
std::string& ExpandPropertyPlaceholders(std::string& text, PropertyWalk& walk);
std::string& ExpandPropertyPlaceholders(std::string& text);
// The same over a template with literal pieces: only its template pieces are searched, filled and
// checked.
void ExpandPropertyPlaceholders(TemplateText& text, PropertyWalk& walk);

// Whether text holds a "%{"; if so, name is that first placeholder's name: the text after it up
// to the next "}", the next "%{" or the end, whichever comes first (it may be empty).
bool FindMissingPlaceholder(const std::string& text, std::string& name);

}  // namespace quendal
