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
# A Wine process that does not start at all (seen once in many runs: no output at all, after
# 10 ms, under a full parallel load) is tried once more; a test that fails twice fails, and the
# first failure stays in the log.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2 |
  tee -a "${QUENDAL_TEST_LOG:-/dev/null}"
cpack --config "$build/CPackConfig.cmake" -B "$build/package"
