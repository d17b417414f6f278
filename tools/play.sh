#!/usr/bin/env bash
# Builds Hemline (release) and starts it; extra arguments go to the game.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DHEMLINE_BENCH=OFF >/dev/null
cmake --build "$here/build/release" --target hemline -j "$(nproc)"
exec "$here/build/release/hemline" "$@"
