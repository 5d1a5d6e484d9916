#!/bin/bash
# The station window in a real X server (Xvfb) at 1280x800 and 1920x1080, with 1, 4 and 16
# tiles, in the light and the dark palette:
#   SCREENSHOT-DIR/station-WIDTHxHEIGHT-TILES-PALETTE.png
#
# usage: station-screenshots.sh PROGRAM SCREENSHOT-DIR
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM SCREENSHOT-DIR" >&2
    exit 2
fi
program=$1 shots=$2
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$shots"
rm -f "$shots"/station-*.png

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

failures=0
for size in 1280x800 1920x1080; do
    for tiles in 1 4 16; do
        for palette in light dark; do
            out="$shots/station-$size-$tiles-$palette.png"
            if "$program" "$out" "${size%x*}" "${size#*x}" "$tiles" "$palette" 2>"$work/stderr" &&
                [ "$(identify -format '%wx%h' "$out")" = "$size" ]; then
                echo "screenshot: $out"
            else
                echo "FAIL: $out"
                cat "$work/stderr"
                failures=$((failures + 1))
            fi
        done
    done
done
exit $((failures > 0))
