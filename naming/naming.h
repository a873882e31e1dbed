// Output naming: the output folder and base name from the templates of the settings.
#pragma once

#include <string>

namespace quendal {

// Output folder (ending in the folder separator) plus base name, without extension, of kind 3.
std::string& TheOutputBase();

// Fills TheOutputBase() from the templates and the processed document; creates a missing output
// folder. May end the run (unsaved document, unfilled placeholder).
void BuildOutputBase();

// Fills "%{name}" placeholders from TheHostLink().propertySets; ends the run with a message when
// one is left. Changes text in place and returns it.
std::string& ExpandPropertyPlaceholders(std::string& text);

// Whether text holds a "%{"; if so, name is that first placeholder's name: the text after it up
// to the next "}", the next "%{" or the end, whichever comes first (it may be empty).
bool FindMissingPlaceholder(const std::string& text, std::string& name);

}  // namespace quendal
