#!/bin/sh
# The ten-hour soak: 10 simulated hours of autoplay headless from a new game,
# every invariant checked each simulated second and the reload check each
# minute; reports the peak RSS after hour 1 and hour 10 and fails when an
# invariant broke, the peak grew by more than 10 % between them, or the run
# sold nothing at the counter or delivered no wholesale contract. Not run by
# CI (under a minute of real time on the development machine, a few on a loaded one).
#   tools/soak.sh [HOURS] [SEED]     (defaults 10 and 1; builds build/test first)
set -eu
cd "$(dirname "$0")/.."
hours=${1:-10}
seed=${2:-1}
jobs=${HEMLINE_JOBS:-4}
cmake -S . -B build/test -DHEMLINE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$jobs" --target hemline >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
log="$dir/soak.log"
status=0
build/test/hemline --headless --autoplay --seconds $((hours * 3600)) --seed "$seed" --save "$dir/soak.sqlite3" \
    >"$log" 2>"$dir/soak.err" || status=$?
grep '^autoplay: hour' "$log" || true
tail -n 1 "$log"
if [ "$status" -ne 0 ]; then
    tail -n 5 "$dir/soak.err"
    echo "soak: the run ended with status $status"
    exit 1
fi
summary=$(grep '^autoplay: [0-9]* simulated s' "$log" | tail -n 1)
sold=$(echo "$summary" | sed -n 's/.* sold \([0-9]*\);.*/\1/p')
contracts=$(echo "$summary" | sed -n 's/.* contracts \([0-9]*\);.*/\1/p')
if [ "${sold:-0}" -eq 0 ] || [ "${contracts:-0}" -eq 0 ]; then
    echo "soak: sold ${sold:-?} items and delivered ${contracts:-?} contracts; both must be above 0"
    exit 1
fi
first=$(sed -n 's/^autoplay: hour 1: peak RSS \([0-9.]*\) MB$/\1/p' "$log")
last=$(sed -n "s/^autoplay: hour $hours: peak RSS \\([0-9.]*\\) MB\$/\\1/p" "$log")
if [ -z "$first" ] || [ -z "$last" ]; then
    echo "soak: no peak RSS for hour 1 or hour $hours"
    exit 1
fi
echo "soak: peak RSS after hour 1 $first MB, after hour $hours $last MB"
awk -v a="$first" -v b="$last" 'BEGIN { if (b > a * 1.10) { print "soak: memory grew by more than 10 %"; exit 1 } }'
