// Every text the program says to the user, one function per message, and the two ways a run
// ends after one: the message box itself and the immediate end of the program.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quendal {

inline constexpr char kProgramTitle[] = "Quendal";
inline constexpr char kCrLf[] = "\r\n";

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitEndRun = 1;
inline constexpr int kExitPassMessage = 2;  // the pass ended with a message that does not end the run

// A modal message box; an empty caption gives the program's title.
void ShowMessage(const std::string& text, Icon icon, const std::string& caption = {});
// Ends the whole program at once with kExitEndRun. Nothing after the call runs.
[[noreturn]] void EndRun();

// Attachment.
void ShowHostNotRunning();
void ShowNoActiveDocument();
// The host went away after the attachment.
void ShowHostLost();
// The host turned calls away for too long after the attachment (busy for good).
void ShowHostNotAnswering();
// Settings. line is the key and its text as read, e.g. "Höhe = abc".
void ShowInvalidNumber(const std::string& line);
void ShowSettingsUnreadable(const std::string& path);
// Naming.
void ShowDocumentNotSaved();
void ShowPropertyMissing(const std::string& name);
// Files and the export pass.
void ShowDeleteRefused(const std::string& path);
void ShowFileMissing(const std::string& path);
void ShowOpenRefused(const std::string& path);
// The run itself.
void ShowOutOfMemory();
// files: each file the host did not write, in the order they were requested.
void ShowFilesNotWritten(const std::string& files);

// The status text posted in the CAD application after both files were written.
std::string SavedStatusText(const std::string& date, const std::string& time, const std::string& picture);

}  // namespace quendal
