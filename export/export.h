// The export pass and the file checks it relies on.
#pragma once

#include <string>

namespace quendal {

// Exports the document at path. Returns false when the pass ended with a message that does not
// end the run (file missing, open refused, a file not written).
bool ExportDocument(const std::string& path);

bool FolderExists(std::string path);
bool FileExists(std::string path);
// Deletes the file at path or shows the refusal and ends the run.
void DeleteOutputFile(const std::string& path);

}  // namespace quendal
