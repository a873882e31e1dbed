// File-name helpers of the stand-in host, portable through std::filesystem. Names are UTF-8.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/utf8.h"

namespace quendal::standin {

// Paths are built from UTF-8 text with the program's PathFromUtf8 (never through a narrow code page).
using quendal::PathFromUtf8;

// The part after the last '/' or '\'; the whole text when there is none.
std::string LastComponent(const std::string& fullName);
// The part before the last '/' or '\' (without it); empty when there is none.
std::string FolderPart(const std::string& fullName);
// The extension of the last component in lower case ASCII, with its dot (".jpg"); empty if none.
std::string LowerExtension(const std::string& fileName);

bool ReadWholeFile(const std::string& path, std::string& text);
bool IsRegularFile(const std::string& path);
// Why file cannot be a geometry file (a BREP or STEP file that exists), as the end of a sentence
// that names it; empty when it can be.
std::string GeometryFileProblem(const std::string& file);
// Whether the folder that would hold fileName exists (the current folder for a bare name).
bool ParentFolderExists(const std::string& fileName);

// Writes a file through a temporary name beside it and a rename, so that the target is either
// the complete new file or untouched. write gets the temporary file's path and reports success;
// error says what failed.
bool WriteFileReplacing(
    const std::string& fileName,
    const std::function<bool(const std::filesystem::path& temp, std::string& error)>& write,
    std::string& error);
// Writes content as the whole file at path; error says what failed.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& content, std::string& error);

}  // namespace quendal::standin
