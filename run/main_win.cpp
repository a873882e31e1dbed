// The Windows entry point: a GUI program without a window of its own and without arguments.
#include <windows.h>

#include "run/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return quendal::RunMain(); }
