// The file extension of each document type number the CAD application reports, as the naming
// mangles it out of the document's file name.
#pragma once

#include <array>
#include <string>

namespace quendal {

// Entries 0 to 10 by the host's document type number; entry 0 stays empty.
using DocumentExtensionTable = std::array<std::string, 11>;
DocumentExtensionTable& TheDocumentExtensionTable();

// Writes entries 1 to 10, in ascending order.
void FillDocumentExtensionTable();

// The drawing type (".dft"): it has no model view to prepare.
inline constexpr int kDrawingType = 2;

}  // namespace quendal
