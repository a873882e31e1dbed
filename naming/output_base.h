// The output folder and base name of the picture and the STEP copy, from the templates of the
// settings and the processed document.
#pragma once

#include <string>

namespace quendal {

// Output folder (ending in the folder separator) plus base name, without extension.
std::string& TheOutputBase();

// Fills TheOutputBase() from the templates and the processed document; creates a missing output
// folder. May end the run (unsaved document, unfilled placeholder).
void BuildOutputBase();

}  // namespace quendal
