// How the platform compares the paths of files: two spellings of one file give one key.
#pragma once

#include <string>

namespace quendal {

// The form path is compared in: made absolute (against the current folder) and normal (no `.`
// or `..` steps, no doubled separators), and on Windows without regard to letter case, as its
// file systems compare names. Two paths whose keys are equal name one file (links aside). A path
// that cannot be made absolute, or that holds a NUL, is its own key.
std::string PathKey(const std::string& path);

// Whether a full name names a folder besides the file name: a document never saved has a full
// name of its file name alone (`Teil1.par`).
bool HasFolder(const std::string& fullName);

}  // namespace quendal
