#!/bin/bash
# cmake --install of the build tree into a scratch prefix: the program, the desktop entry,
# the metainfo and the icon at every size land where desktops look for them, and the
# installed entry and metainfo still validate.
#
# usage: check-install.sh BUILD-DIR SCRATCH-PREFIX APP-ID ICON-NAME "SIZES"
set -u
if [ $# -ne 5 ]; then
    echo "usage: $0 BUILD-DIR SCRATCH-PREFIX APP-ID ICON-NAME \"SIZES\"" >&2
    exit 2
fi
build=$1 prefix=$2 app_id=$3 icon=$4 sizes=$5
failures=0
expect() {  # file
    if [ -f "$prefix/$1" ]; then echo "ok: $1"; else echo "FAIL: $1 is not installed"; failures=$((failures + 1)); fi
}

rm -rf "$prefix"
# The udev rule goes to udev's own folder whatever the prefix; this run leaves it out.
if ! cmake --install "$build" --prefix "$prefix" --component gui >/dev/null; then
    echo "FAIL: cmake --install"
    exit 1
fi
expect bin/firmware-update-gui
expect "share/applications/$app_id.desktop"
expect "share/metainfo/$app_id.metainfo.xml"
expect "share/icons/hicolor/scalable/apps/$icon.svg"
for size in $sizes; do
    png="share/icons/hicolor/${size}x${size}/apps/$icon.png"
    expect "$png"
    got=$(identify -format '%wx%h' "$prefix/$png" 2>/dev/null)
    if [ "$got" = "${size}x${size}" ]; then echo "ok: $png is ${size}x${size}"
    else echo "FAIL: $png is '$got', not ${size}x${size}"; failures=$((failures + 1)); fi
done
desktop-file-validate "$prefix/share/applications/$app_id.desktop" || failures=$((failures + 1))
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    { echo "FAIL: installed metainfo does not validate"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "install check passed" || echo "install check: $failures failed"
exit $((failures > 0))
