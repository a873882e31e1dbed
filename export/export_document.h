// The export pass: the picture of the document's view and its STEP copy, written by the CAD
// application into the output folder.
#pragma once

#include <string>

namespace quendal {

// Exports the document at path. Returns false when the pass ended with a message that does not
// end the run (file missing, open refused, a file not written).
bool ExportDocument(const std::string& path);

}  // namespace quendal
