#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each on its
# seed corpus. Usage: tools/fuzz.sh [SECONDS_EACH] [TARGET...]
#   tools/fuzz.sh            every target for 7 s (what tools/test.sh runs)
#   tools/fuzz.sh 600 scene  the scene loader for ten minutes
# New inputs that reach new code go to build/fuzz/corpus/TARGET; a crashing
# input is written as build/fuzz/crash-* and the run fails. Add it to
# tests/fuzz/corpus/TARGET/ as a regression case once it is mended.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-7}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene store console)
build="$here/build/fuzz"
jobs="${HEMLINE_JOBS:-$(nproc)}"

# Warnings stay warnings here: this build checks behaviour, the gcc builds check warnings.
cmake -S "$here" -B "$build" -DHEMLINE_FUZZ=ON -DHEMLINE_WERROR=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  seeds=("$here/tests/fuzz/corpus/$t")
  case "$t" in
    scene) seeds+=("$here/scenes" "$here/tests/fixtures") ;;
    console) seeds+=("$here/tests/scripts") ;;
  esac
  mkdir -p "$build/corpus/$t"
  echo "hemline: fuzzing $t for ${seconds} s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "./tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
    "$build/corpus/$t" "${seeds[@]}" 2>"$build/fuzz_$t.log") || {
    tail -n 60 "$build/fuzz_$t.log" >&2
    echo "hemline: fuzz_$t found a failing input (log: $build/fuzz_$t.log)" >&2
    exit 1
  }
  grep -E "^#[0-9]+.*DONE" "$build/fuzz_$t.log" | tail -n 1 || true
done
