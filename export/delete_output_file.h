// The removal of an old output file that is to be replaced.
#pragma once

#include <string>

namespace quendal {

// Deletes the file at path, or shows the refusal and ends the run.
void DeleteOutputFile(const std::string& path);

}  // namespace quendal
