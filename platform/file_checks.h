// Whether a path names an existing folder or an existing file. Both predicates absorb every
// failure of the attribute query (no such entry, malformed path, no access) as false.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quendal {

bool FolderExists(Platform& platform, std::string path);
// A file of any attributes (hidden, read-only, system, archive); not a folder or a volume label.
bool FileExists(Platform& platform, std::string path);

}  // namespace quendal
