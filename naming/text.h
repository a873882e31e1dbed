// Text helpers of the naming: exact, case-sensitive replacement and the cleaning of values that
// come from documents.
#pragma once

#include <string>
#include <string_view>

namespace quendal {

// Replaces every occurrence of find in text, left to right, without rescanning what was put in.
void ReplaceAll(std::string& text, std::string_view find, std::string_view by);

// A document property value made safe as part of a path: each of \ / : * ? " < > |, each control
// character, each bidirectional control (U+202A-U+202E, U+2066-U+2069), the line and paragraph
// separators (U+2028, U+2029) and each byte that is not valid UTF-8 becomes "_"; a value of dots
// and spaces only becomes one "_" for each ("." -> "_", ". ." -> "___"); a value Windows takes for
// a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9 and COM or LPT with a
// superscript 1, 2 or 3, in any case, alone or followed by an extension, dots or spaces) gets a
// "_" after the device name ("NUL" -> "NUL_", "con.txt" -> "con_.txt").
std::string PathSafeValue(std::string_view value);

}  // namespace quendal
