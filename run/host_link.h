// The process-wide record of host objects and the document-type extension table.
#pragma once

#include <array>
#include <string>

#include "host/dispatch.h"

namespace quendal {

struct HostLink {
  host::HostRef application;        // set by AttachHost, kept to the end
  host::HostRef activeDocument;     // set by AttachHost, kept to the end
  host::HostRef processedDocument;  // set by the export pass for its length
  host::HostRef propertySets;       // the active document's, then the processed document's
};

HostLink& TheHostLink();

// Entries 0 to 10 by the host's document type number; AttachHost fills 1 to 10.
using DocumentExtensionTable = std::array<std::string, 11>;
DocumentExtensionTable& TheDocumentExtensionTable();

inline constexpr int kDrawingType = 2;

}  // namespace quendal
