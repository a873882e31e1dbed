#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz/) and runs each for a bounded time on a copy of its
# seed corpus in fuzz/corpus/. Fails on any finding; the input that found it is left in
# build-fuzz/findings/<fuzzer>/ (keep it in fuzz/corpus/<fuzzer>/ once the fault is fixed).
# Installs nothing: scripts/install-deps.sh does.
#   FUZZ_SECONDS=60   time per fuzzer
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build="$PWD/build-fuzz"
fuzzers=(profile_fuzzer naming_fuzzer wire_fuzzer)

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENDAL_FUZZ=ON -DQUENDAL_TESTS=OFF -DQUENDAL_BENCH=OFF -DQUENDAL_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for f in "${fuzzers[@]}"; do
  mkdir -p "$work/$f" "$build/findings/$f"
  cp -R "fuzz/corpus/$f/." "$work/$f/"
  echo "-- $f for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/bin/$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$f/" "$work/$f" >"$work/$f.log" 2>&1; then
    tail -n 60 "$work/$f.log"
    failed+=("$f")
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$work/$f.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzer findings: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "Fuzzers: no findings"
