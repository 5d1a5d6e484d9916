#!/bin/bash
# The Windows firmware-update.exe under Wine checks minisign signatures with its static
# libsodium: a good signature by the trusted key verifies (exit 0), a changed file does not
# (exit 5), and flash refuses an unsigned file with exit 5. Keys and signatures are made
# here with the host's minisign.
#
# usage: signing-exe.sh WINE-RUN firmware-update.exe
set -u
wine_run=$1 program=$2
command -v minisign >/dev/null || { echo "minisign is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # what expected actual
    if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
win() { printf 'Z:%s' "${1//\//\\}"; }  # the host path as a Windows program sees it

minisign -G -W -p "$work/maker.pub" -s "$work/maker.key" </dev/null >/dev/null
printf ':0400000001020304F2\n:00000001FF\n' >"$work/fw.hex"
minisign -S -s "$work/maker.key" -m "$work/fw.hex" -t "for:Chunk8 version:1.4.2" </dev/null >/dev/null
minisign -S -l -s "$work/maker.key" -m "$work/fw.hex" -x "$work/fw.legacy" </dev/null >/dev/null

out=$("$wine_run" "$program" verify "$(win "$work/fw.hex")" --trusted-key "$(win "$work/maker.pub")")
check "a good signature verifies" 0 $?
grep -q "version 1.4.2, for Chunk8" <<<"$out"; check "verify names version and devices" 0 $?
"$wine_run" "$program" verify "$(win "$work/fw.hex")" --signature "$(win "$work/fw.legacy")" \
    --trusted-key "$(win "$work/maker.pub")" >/dev/null
check "a legacy signature verifies" 0 $?

printf ':0400000001020305F1\n:00000001FF\n' >"$work/fw.hex"
err=$("$wine_run" "$program" verify "$(win "$work/fw.hex")" --trusted-key "$(win "$work/maker.pub")" 2>&1)
check "a changed file is refused" 5 $?
grep -q "does not match its signature" <<<"$err"; check "and says why" 0 $?

rm "$work/fw.hex.minisig"
"$wine_run" "$program" flash "$(win "$work/fw.hex")" --simulate chunk8 \
    --trusted-key "$(win "$work/maker.pub")" >/dev/null 2>&1
check "flash refuses an unsigned file" 5 $?

[ "$failures" -eq 0 ] && echo "signing run passed" || echo "signing run: $failures failed"
exit $((failures > 0))
