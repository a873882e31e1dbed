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

// The name of the first unfilled placeholder in text, or nothing when text holds no "%{".
// (Also used by the message.)
bool FindMissingPlaceholder(const std::string& text, std::string& name);

}  // namespace quendal
