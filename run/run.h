// The top of the program: the run sequence and the attachment to the running CAD application.
#pragma once

namespace quendal {

// The whole run; returns the exit status of a normal end.
int RunMain();
// Attaches to the running CAD application and its active document, or shows why not and ends.
void AttachHost();

}  // namespace quendal
