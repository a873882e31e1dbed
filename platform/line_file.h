// Appending lines to a text file that others read while it grows (a record opened in a
// spreadsheet), opened once and checked through the opened handle.
#pragma once

#include <string>
#include <string_view>

namespace quendal {

// Appends lines (each ending in CR LF) to the file at path, made when missing. A file that is new
// or empty gets head first; one whose last line was cut short (a full disk, a run that ended in
// the middle of a write) gets CR LF first, so the new lines are not glued to it. False, with
// nothing written, for a file another program holds against writing, a read-only file, a folder,
// anything else that is no regular file, or a missing folder; false too when not all was written.
bool AppendLines(const std::string& path, const std::string& head, const std::string& lines);

// What AppendLines writes behind a file whose last bytes are tail (at most two; empty for an
// empty file). For each platform's body.
std::string LinesToAppend(std::string_view tail, const std::string& head, const std::string& lines);

}  // namespace quendal
