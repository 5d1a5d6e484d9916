#!/bin/bash
# scripts/release empties its output folder: a folder of the user's is refused before anything
# is built or removed (a refusal takes no time; a build would mean the check came too late).
#
# usage: release-out-dir.sh SOURCE-DIR SCRATCH-DIR
set -u
root=$(realpath "$1") scratch=$2
failures=0
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

mkdir downloads && echo "keep me" >downloads/photo.jpg
echo "keep me" >a-file
for out in downloads a-file; do
    "$root/scripts/release" "$out" >out.txt 2>err.txt
    status=$?
    check "$out: refused with exit 2 (got $status)" [ "$status" -eq 2 ]
    check "$out: says why" grep -q "release: .*/$out exists and is not a folder an earlier release made" err.txt
    check "$out: nothing was built" bash -c "! grep -q '== building' out.txt"
done
check "the user's files are untouched" [ "$(cat downloads/photo.jpg a-file)" = "keep me
keep me" ]

[ "$failures" -eq 0 ] && echo "release output folder: all passed" || echo "release output folder: $failures failed"
exit $((failures > 0))
