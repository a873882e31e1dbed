// The removal of an old output file that is to be replaced.
#pragma once

#include <string>

#include "messages/result.h"
#include "platform/platform.h"

namespace quendal {

// Deletes the file at path on platform; fails, naming the path, when the file cannot be deleted.
Status DeleteOutputFile(Platform& platform, const std::string& path);

}  // namespace quendal
