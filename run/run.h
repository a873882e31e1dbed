// Run control: the run sequence, host attachment, messages and the end of the run.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quendal {

inline constexpr char kProgramTitle[] = "Quendal";

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitEndRun = 1;
inline constexpr int kExitPassMessage = 2;  // the pass ended with a message that does not end the run

// The whole run; returns the exit status of a normal end.
int RunMain();
void AttachHost();
[[noreturn]] void EndRun();
// caption empty: the program's title.
void ShowMessage(const std::string& text, Icon icon, const std::string& caption = {});

inline constexpr char kCrLf[] = "\r\n";

}  // namespace quendal
