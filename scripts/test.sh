#!/usr/bin/env bash
# Checks that every include runs downwards, installs what is missing, then builds (warnings are
# errors) and runs every test: the Linux build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers for a bounded time, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export QUENDAL_TEST_LOG=$log

echo "== Include direction"
bash scripts/check-layers.sh

bash scripts/install-deps.sh

echo "== Linux build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUENDAL_TESTS=ON -DQUENDAL_BENCH=ON -DQUENDAL_SANITIZE=OFF \
  -DQUENDAL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 | tee -a "$log"

echo "== Linux tests under ASan+UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUENDAL_SANITIZE=ON -DQUENDAL_BENCH=OFF -DQUENDAL_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 | tee -a "$log"

if [ -f scripts/fuzz.sh ]; then
  echo "== Fuzzers"
  bash scripts/fuzz.sh
fi

if [ -f scripts/ci-windows.sh ]; then
  echo "== Windows build under Wine"
  bash scripts/ci-windows.sh
fi

# One closing line over every ctest run above.
awk '/tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $(NF-5) }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$log"
