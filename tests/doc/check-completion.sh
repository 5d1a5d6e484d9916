#!/bin/bash
# Bash completion offers every command and every option that the program's --help offers,
# the device kinds after --kind and --simulate, and the firmware files in the folder.
#   check-completion.sh PROGRAM COMPLETION-FILE
set -u -o pipefail
program=${1:?usage: check-completion.sh PROGRAM COMPLETION-FILE}
completion=$(readlink -f "${2:?usage: check-completion.sh PROGRAM COMPLETION-FILE}")
. "$(dirname "$0")/help-words.sh"
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -f "$bash_completion" ]; then
    echo "skipped: bash-completion is not installed (scripts/install-deps --tests)"
    exit 77
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
name=$(basename "$program")

words=$(help_words "$program") || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/a.hex" "$scratch/b.BIN" "$scratch/notes.txt"
mkdir "$scratch/sub"

# What completion offers for the words given, the last one being completed.
offers() {
    (
        cd "$scratch" || exit 1
        . "$bash_completion"
        . "$completion"
        COMP_WORDS=("$name" "$@")
        COMP_CWORD=$#
        COMP_LINE="$name $*"
        COMP_POINT=${#COMP_LINE}
        $(complete -p "$name" | sed -n 's/.*-F \([^ ]*\) .*/\1/p') "$name" "${!#}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf '%s\n' "${COMPREPLY[@]}"
    )
}
expect() {  # what... -- words...
    local wanted=() got
    while [ "$1" != -- ]; do wanted+=("$1"); shift; done
    shift
    got=$(offers "$@")
    for word in "${wanted[@]}"; do
        grep -qxF -- "$word" <<< "$got" && echo "ok: '$*' offers $word" ||
            fail "'$name $*' does not offer $word (offers: $(echo $got))"
    done
}

while read -r command word; do
    if [ "$command" = - ]; then
        case $word in -*) expect "$word" -- - ;; *) expect "$word" -- "" ;; esac
    else
        expect "$word" -- "$command" -
    fi
done <<< "$words"

kinds=$("$program" reports --help 2>/dev/null | sed -n 's/^ *--kind [^ ]* ([^)]*) *\(.*\) or .*/\1/p' | tr -d ,)
if [ -n "$kinds" ]; then
    expect $kinds -- reports a.hex --kind ""
    expect $kinds -- flash a.hex --simulate ""
fi
expect a.hex b.BIN sub -- $( [ -n "$kinds" ] && echo flash) ""
got=$(offers $( [ -n "$kinds" ] && echo flash) "")
grep -qxF notes.txt <<< "$got" && fail "'$name' offers notes.txt, which is no firmware file"

# --device offers the hidraw nodes of supported devices only, and nothing when there is none
# (the program with a flash command).
if [ -n "$kinds" ]; then
    sysfs=$scratch/sys
    node() { mkdir -p "$sysfs/class/hidraw/$1/device" && echo "HID_ID=$2" > "$sysfs/class/hidraw/$1/device/uevent"; }
    export _firmware_update_sysfs=$sysfs
    got=$(offers flash a.hex --device "")
    [ -z "$got" ] && echo "ok: no node, nothing offered" || fail "--device with no node offers: $got"
    node hidraw0 0003:00000F0D:00000055
    node hidraw1 0003:0000046D:0000C31C
    node hidraw2 0003:00001D79:00004000
    got=$(offers flash a.hex --device "" | sort | tr '\n' ' ')
    [ "$got" = "hidraw0 hidraw2 " ] && echo "ok: --device offers the supported nodes" ||
        fail "--device offers '$got', not 'hidraw0 hidraw2 '"
    unset _firmware_update_sysfs
fi

[ "$failures" -eq 0 ] && echo "completion check passed" || echo "completion check: $failures failed"
exit $((failures > 0))
