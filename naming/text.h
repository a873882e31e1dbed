// Text helpers of the naming: exact, case-sensitive replacement and the cleaning of values that
// come from documents.
#pragma once

#include <string>
#include <string_view>

namespace quendal {

// Replaces every occurrence of find in text, left to right, without rescanning what was put in.
void ReplaceAll(std::string& text, std::string_view find, std::string_view by);

// A document property value made safe as part of a path: each of \ / : * ? " < > |, each control
// character and each byte that is not valid UTF-8 becomes "_"; "." and ".." become "_" and "__".
std::string PathSafeValue(std::string_view value);

}  // namespace quendal
