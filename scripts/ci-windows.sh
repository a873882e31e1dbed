#!/usr/bin/env bash
# The Windows build and its tests under Wine: configure, build, then every Windows test.
# Installs nothing (the packages come from CI's set-up); creates the project's Wine prefix on
# first use (about 10 s). Environment: BUILD_DIR (default build-win), QUENDAL_WINEPREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-win}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DQUENDAL_WERROR=ON
cmake --build "$build" -j "$jobs"
# One user locale for every Wine process of the run (the tests that need another run alone).
export LC_ALL=de_DE.UTF-8
scripts/wine-run.sh   # the prefix, before tests run in parallel
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 | tee -a "${QUENDAL_TEST_LOG:-/dev/null}"
cpack --config "$build/CPackConfig.cmake" -B "$build/package"
