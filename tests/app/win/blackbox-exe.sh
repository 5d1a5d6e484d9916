#!/bin/bash
# Black-box run of the real Firmware Update.exe under Wine: it starts into its dialog with its
# caption and icons, Download with no file loaded says "You must open a file!", and Close on
# the system menu ends the process with no window left. Screenshots of the dialog and of the
# message box go to SCREENSHOT-DIR.
#
# usage: blackbox-exe.sh WINE-RUN PROGRAM.exe PROBE.exe SCREENSHOT-DIR
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 WINE-RUN PROGRAM.exe PROBE.exe SCREENSHOT-DIR" >&2
    exit 2
fi
wine_run=$1 program=$2 probe_exe=$3 shots=$4
caption="Firmware Update"
readonly SC_CLOSE=61536
failures=0

check() {  # what expected actual
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: expected '$2', got '$3'"
        failures=$((failures + 1))
    fi
}
value() { sed -n "s/^$1=//p" <<< "$2"; }
probe() { "$wine_run" "$probe_exe" "$@"; }
screenshot() {  # name: the whole screen, and the part with windows on it
    import -window root "$shots/$1-screen.png" && \
        convert "$shots/$1-screen.png" -trim +repage "$shots/$1.png" && \
        echo "screenshot: $shots/$1.png"
}

mkdir -p "$shots"
DISPLAY=$("$wine_run" --print-display "$program") || { echo "FAIL: no Wine session"; exit 1; }
export DISPLAY

# Another copy already on the screen would take the clicks meant for this one.
if ! probe gone "$caption" 0; then
    echo "FAIL: a window titled '$caption' is already open in this Wine session; close it first"
    exit 1
fi

# Bounded: a program that never ends is ended by wine-run's time limit.
FWU_WINE_TIMEOUT=90 "$wine_run" "$program" &
program_pid=$!

found=$(probe find "$caption" 30)
check "the dialog shows" 0 $?
check "caption" "$caption" "$(value caption "$found")"
check "taskbar button" yes "$(value taskbar-button "$found")"
# The window system's copy of the window icons: the small and the big one.
x_window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -1)
icons=$(xprop -id "${x_window:-0}" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
check "window icons" "Icon (16 x 16) Icon (32 x 32) " "$icons"
sleep 1  # painted
screenshot dialog

probe click "$caption" 1 >/dev/null  # Download
box=$(probe message "$caption" 15)
check "a message box shows" 0 $?
check "message box caption" "$caption" "$(value box-caption "$box")"
check "message box text" "You must open a file!" "$(value box-text "$box")"
sleep 0.5
screenshot message
probe answer "$caption"
check "the message box closes" 0 $?

probe syscommand "$caption" "$SC_CLOSE"
for _ in $(seq 150); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    check "the process ends after Close" ended running
    wait "$program_pid"
else
    wait "$program_pid"
    check "exit code" 0 $?
fi
probe gone "$caption" 5
check "no window left" 0 $?

[ "$failures" -eq 0 ] && echo "black-box run passed" || echo "black-box run: $failures failed"
exit $((failures > 0))
