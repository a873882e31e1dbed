// A file of naming/ that calls into run/: built as a library of the naming room, linked whole
// with the rooms below it, it must fail to link (tests/CMakeLists.txt).
#include "run/run.h"

namespace quendal {

int CallsTheRunFromTheNaming() { return RunMain(); }

}  // namespace quendal
