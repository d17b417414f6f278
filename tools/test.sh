#!/usr/bin/env bash
# Builds Hemline and runs every test (unit tests and console scripts) twice:
# a normal build with warnings as errors, then with AddressSanitizer and
# UndefinedBehaviorSanitizer; then, when clang is there, runs each libFuzzer
# target for a few seconds (tools/fuzz.sh; HEMLINE_FUZZ_SECONDS=0 skips it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
jobs="${HEMLINE_JOBS:-$(nproc)}"

run() {
  local dir="$1"; shift
  cmake -S "$here" -B "$dir" -DHEMLINE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

run "$here/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$here/build/asan" -DCMAKE_BUILD_TYPE=Debug -DHEMLINE_SANITIZE=ON -DHEMLINE_BENCH=OFF
fuzz_seconds="${HEMLINE_FUZZ_SECONDS:-7}"
if [ "$fuzz_seconds" != 0 ] && command -v clang++ >/dev/null; then
  HEMLINE_JOBS="$jobs" "$here/tools/fuzz.sh" "$fuzz_seconds"
fi
echo "hemline: all tests passed"
