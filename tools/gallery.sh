#!/usr/bin/env bash
# Remakes the README's screenshots (docs/*.png): the game under a virtual
# display with Mesa's software renderer, one console script per shot
# (tools/gallery/*.hml, each ending in `screenshot docs/NAME.png`). Run it
# after changing the look. Usage: tools/gallery.sh [SHOT...] (default: all).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${HEMLINE_BUILD:-$here/build/test}"
game="$build/hemline"
if [ ! -x "$game" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target hemline -j 6
fi
command -v xvfb-run >/dev/null || { echo "gallery: xvfb-run is not installed" >&2; exit 1; }
shots=("$@")
if [ ${#shots[@]} -eq 0 ]; then
    for f in "$here"/tools/gallery/*.hml; do shots+=("$(basename "$f" .hml)"); done
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$here"
for shot in "${shots[@]}"; do
    script="$here/tools/gallery/$shot.hml"
    [ -f "$script" ] || { echo "gallery: no script $script" >&2; exit 1; }
    # A fresh store per shot, so every picture starts from a new game.
    LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -f "$work/Xauthority" -s "-screen 0 1280x720x24" \
        "$game" --window 1280x720 --scenes "$here/tests/fixtures" --save "$work/$shot.sqlite3" --script "$script" \
        >"$work/$shot.out" 2>"$work/$shot.err" || { echo "gallery: $shot failed:" >&2; cat "$work/$shot.err" >&2; exit 1; }
    echo "docs/$shot.png"
done
