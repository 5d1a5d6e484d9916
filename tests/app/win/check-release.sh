#!/bin/bash
# Inspects the 32-bit Windows release: Firmware Update.exe and firmware-update.exe are i686
# programs that import nothing but system DLLs; the dialog program is a GUI program carrying
# its icon (4 images), dialogs 100 and 102, string 101, version block and manifest.
#
# usage: check-release.sh RELEASE-DIR VERSION   (exit 77 when that folder does not exist)
# RELEASE-DIR is the win32 build tree or the unpacked Windows zip; VERSION is a.b.c.d.
set -u -o pipefail
release=${1:?usage: check-release.sh RELEASE-DIR VERSION}
version=${2:?usage: check-release.sh RELEASE-DIR VERSION}
readonly OBJDUMP=i686-w64-mingw32-objdump WINDRES=i686-w64-mingw32-windres
readonly SYSTEM_DLLS=" advapi32.dll cfgmgr32.dll comctl32.dll comdlg32.dll gdi32.dll hid.dll kernel32.dll msvcrt.dll ole32.dll setupapi.dll shell32.dll user32.dll ws2_32.dll "
failures=0

check() {  # what condition-result(0=ok) [detail]
    if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAIL: $1${3:+: $3}"; failures=$((failures + 1)); fi
}

if [ ! -d "$release" ]; then
    echo "skipped: no release build at $release (cmake --preset win32 && cmake --build --preset win32)"
    exit 77
fi
gui=$(find "$release" -name 'Firmware Update.exe' -print -quit)
cli=$(find "$release" -name 'firmware-update.exe' -print -quit)

inspect_program() {  # path subsystem-text
    local name headers dlls foreign
    name=$(basename "$1")
    headers=$("$OBJDUMP" -p "$1") || { check "$name: readable" 1; return; }
    grep -q 'file format pei-i386' <<< "$headers"
    check "$name: 32-bit x86 program" $?
    grep -qE "^Subsystem[[:space:]]+[0-9a-f]+[[:space:]]+\\($2\\)" <<< "$headers"
    check "$name: subsystem $2" $?
    dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$headers" | tr 'A-Z' 'a-z' | sort -u)
    foreign=$(for dll in $dlls; do [[ "$SYSTEM_DLLS" == *" $dll "* ]] || echo "$dll"; done)
    check "$name: imports only system DLLs ($(echo $dlls))" "$([ -z "$foreign" ]; echo $?)" \
        "also imports $(echo $foreign)"
}

# "type:name" of every resource, from objdump's resource directory.
resource_ids() {
    "$OBJDUMP" -p "$1" | awk '
        /^[0-9a-f]+   Entry: ID: /   { sub(",", "", $4); type = $4 }
        /^[0-9a-f]+     Entry: ID: / { sub(",", "", $4); print type ":" $4 }'
}

inspect_resources() {
    local ids rc
    ids=$(resource_ids "$1")
    for wanted in 0x00000e:0x000080 0x000005:0x000064 0x000005:0x000066 0x000006:0x000007 \
                  0x000010:0x000001 0x000018:0x000001; do
        grep -qx "$wanted" <<< "$ids"
        check "resource $wanted (type:name)" $?
    done
    [ "$(grep -c '^0x000003:' <<< "$ids")" -eq 4 ]
    check "four icon images" $?
    rc=$("$WINDRES" -J coff -i "$1" -O rc 2>/dev/null)
    for text in '101, "About Firmware Update(&A)..."' 'CAPTION "Firmware Update"' \
                'CAPTION "About Firmware Update"' "FILEVERSION ${version//./, }" \
                "VALUE \"FileVersion\", \"$version\"" \
                'VALUE "FileDescription", "Firmware Update"' \
                'VALUE "ProductName", "Firmware Update"' \
                'VALUE "OriginalFilename", "Firmware Update.EXE"' \
                'level=""asInvoker""' '<dpiAware' '<supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>'; do
        grep -qF "$text" <<< "$rc"
        check "resources contain $text" $?
    done
    ! grep -q 'Microsoft.Windows.Common-Controls' <<< "$rc"
    check "manifest has no dependency on Common Controls 6" $?
    grep -q '"\\020\\020\\000\\000", 1, 32,.*"\\040\\040\\000\\000", 1, 32,.*"\\060\\060\\000\\000", 1, 32,.*"\\000\\000\\000\\000", 1, 32,' <<< "$(tr -d '\n' <<< "$rc")"
    check "icon 128: 16, 32, 48 and 256 px, 32 bits each" $?
}

if [ -n "$gui" ]; then
    inspect_program "$gui" "Windows GUI"
    inspect_resources "$gui"
else
    check "Firmware Update.exe is built" 1 "not found under $release"
fi
# The command-line tool: its icon, its version block and a manifest that runs it as the
# invoker, so that Windows does not take it for an installer.
inspect_cli_resources() {
    local ids rc
    ids=$(resource_ids "$1")
    for wanted in 0x00000e:0x000001 0x000010:0x000001 0x000018:0x000001; do
        grep -qx "$wanted" <<< "$ids"
        check "firmware-update.exe: resource $wanted (type:name)" $?
    done
    rc=$("$WINDRES" -J coff -i "$1" -O rc 2>/dev/null)
    for text in "FILEVERSION ${version//./, }" "VALUE \"FileVersion\", \"$version\"" \
                'VALUE "OriginalFilename", "firmware-update.exe"' \
                'VALUE "ProductName", "Firmware Update"' \
                'level=""asInvoker""' '<supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>'; do
        grep -qF "$text" <<< "$rc"
        check "firmware-update.exe: resources contain $text" $?
    done
}

if [ -n "$cli" ]; then
    inspect_program "$cli" "Windows CUI"
    inspect_cli_resources "$cli"
else
    check "firmware-update.exe is built" 1 "not found under $release"
fi

[ "$failures" -eq 0 ] && echo "release inspection passed" || echo "release inspection: $failures failed"
exit $((failures > 0))
