// Helpers for the tests of the Windows layer: the shared temp folder of real files, wide text.
#pragma once

#include <windows.h>

#include "platform/wide_text_win.h"
#include "tests/support/temp_files.h"
