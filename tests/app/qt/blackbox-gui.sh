#!/bin/bash
# Black-box run of the built firmware-update-gui in a real X server (Xvfb, no window
# manager), driven from outside with xdotool: the window appears with its title, class and
# icons; Enter downloads the file given on the command line to a simulated Chunk8 device and
# a message box tells the outcome; Ctrl+Q closes the window and the process ends with 0.
# Prints the start-up time (launch to the window on the screen) and saves screenshots:
#   SCREENSHOT-DIR/qt-idle.png              the window after start, the file loaded
#   SCREENSHOT-DIR/qt-download-message.png  the outcome box over the window, bar full
#   SCREENSHOT-DIR/qt-after-download.png    the window after the box was answered
#
# usage: blackbox-gui.sh PROGRAM FIRMWARE.hex SCREENSHOT-DIR
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 PROGRAM FIRMWARE.hex SCREENSHOT-DIR" >&2
    exit 2
fi
program=$1 firmware=$2 shots=$3
title="Firmware Update"
failures=0
check() {  # what expected actual
    if [ "$2" = "$3" ]; then echo "ok: $1"
    else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null; }
wait_for_windows() {  # count timeout-ms: until that many windows titled $title are shown
    local deadline=$(($(now_ms) + $2))
    while [ "$(windows | wc -l)" -ne "$1" ]; do
        [ "$(now_ms)" -ge "$deadline" ] && return 1
        sleep 0.01
    done
}
screenshot() {  # name: the part of the screen with windows on it
    import -window root "$work/$1-screen.png" &&
        convert "$work/$1-screen.png" -trim +repage "$shots/$1.png" &&
        echo "screenshot: $shots/$1.png"
}

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
xev_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xev_pid" ] && kill "$xev_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$shots"
rm -f "$shots"/qt-*.png

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The start is timed by an X client connected beforehand that hears the window being mapped:
# polling with short-lived clients while the program connects makes Xvfb turn the
# program's own connection away now and then.
xev -root -event substructure >"$work/xev" 2>/dev/null &
xev_pid=$!
sleep 0.3
start=$(now_ms)
"$program" --simulate chunk8 "$firmware" >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
mapped=""
while [ "$(now_ms)" -lt $((start + 20000)) ] && kill -0 "$program_pid" 2>/dev/null; do
    grep -q MapNotify "$work/xev" && { mapped=$(now_ms); break; }
    sleep 0.005
done
kill "$xev_pid" 2>/dev/null
[ -n "$mapped" ] && echo "start-up: the window was on the screen $((mapped - start)) ms after launch"
wait_for_windows 1 5000
check "the window shows" 0 $?
main=$(windows | head -1)
check "title" "_NET_WM_NAME = \"$title\"" "$(xprop -notype -id "${main:-0}" _NET_WM_NAME 2>/dev/null)"
check "class" 'WM_CLASS = "firmware-update-gui", "firmware-update-gui"' \
    "$(xprop -notype -id "${main:-0}" WM_CLASS 2>/dev/null)"
icons=$(xprop -id "${main:-0}" _NET_WM_ICON 2>/dev/null | grep -c 'Icon (')
[ "$icons" -ge 4 ]
check "window icons at several sizes ($icons)" 0 $?
sleep 0.5  # painted
screenshot qt-idle

xdotool windowfocus --sync "${main:-0}" 2>/dev/null
xdotool key --clearmodifiers Return  # in the file name field: Download
wait_for_windows 2 15000
check "a message box shows" 0 $?
box=$(windows | grep -vx "${main:-0}" | head -1)
sleep 0.5
screenshot qt-download-message
xdotool windowfocus --sync "${box:-0}" 2>/dev/null
xdotool key --clearmodifiers Return  # OK
wait_for_windows 1 5000
check "the message box closes" 0 $?
for _ in $(seq 100); do grep -q . "$work/stdout" && break; sleep 0.05; done
check "outcome" "firmware-update-gui: Download successful!" "$(cat "$work/stdout")"
sleep 0.3
screenshot qt-after-download

xdotool windowfocus --sync "${main:-0}" 2>/dev/null
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
    check "the process ends after Ctrl+Q" ended running
else
    wait "$program_pid"
    check "exit code" 0 $?
    program_pid=""
fi
check "no window left" 0 "$(windows | wc -l)"
if [ -s "$work/stderr" ]; then
    echo "program's stderr:"
    cat "$work/stderr"
fi

[ "$failures" -eq 0 ] && echo "black-box run passed" || echo "black-box run: $failures failed"
exit $((failures > 0))
