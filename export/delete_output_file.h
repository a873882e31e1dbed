// The removal of an old output file that is to be replaced.
#pragma once

#include <string>

#include "messages/result.h"

namespace quendal {

// Deletes the file at path; fails, naming the path, when the file cannot be deleted.
Status DeleteOutputFile(const std::string& path);

}  // namespace quendal
