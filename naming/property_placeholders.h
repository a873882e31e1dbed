// "%{name}" placeholders filled from the properties stored with the processed document.
#pragma once

#include <string>

namespace quendal {

// Fills "%{name}" placeholders from TheHostLink().propertySets; ends the run with a message when
// one is left. Changes text in place and returns it.
std::string& ExpandPropertyPlaceholders(std::string& text);

// Whether text holds a "%{"; if so, name is that first placeholder's name: the text after it up
// to the next "}", the next "%{" or the end, whichever comes first (it may be empty).
bool FindMissingPlaceholder(const std::string& text, std::string& name);

}  // namespace quendal
