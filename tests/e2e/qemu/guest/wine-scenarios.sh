# The Windows program's scenarios, run by busybox sh inside the shared root (see root-init).
# Wine's hidraw bus lists the devices present when it starts and hears of no hotplug here
# (no udev daemon), so both devices are plugged in before Wine starts and stay plugged in;
# each asks for the devices' verdicts so far with SIGUSR2.
mkdir -p /tmp/bin
/e2e/bin/busybox --install -s /tmp/bin
export PATH=/tmp/bin:/e2e/bin:/usr/bin:/bin HOME=/root
. /e2e/scenarios.sh
unplug_all() { rm -f /tmp/tool.out; }  # the devices stay for the next scenario

export WINEPREFIX=/wine-prefix WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64

# wine_tool ARGS...: firmware-update.exe pinned to CPU 0 like the device, bounded in time;
# its output (CR LF line ends made LF) in /tmp/tool.out, stdout first.
wine_tool() {
    timeout 300 taskset 1 "$WINE" /e2e/firmware-update.exe "$@" > /tmp/tool.raw 2> /tmp/tool.err
    tool_status=$?
    tool_args=$*
    cat /tmp/tool.raw /tmp/tool.err | tr -d '\r' > /tmp/tool.out
}

# Asks device $1 for its verdict so far and waits for it.
fresh_verdict() {
    rm -f "/tmp/$1.verdict"
    kill -USR2 "$(cat "/tmp/$1.pid")"
    wait_for 100 test -f "/tmp/$1.verdict" || { fail "$1 gave no verdict"; return 1; }
}

# The supported entries of a list --json output in /tmp/tool.out, one a line:
# KIND REPORT_LENGTH PATH SERIAL (the path unescaped; "-" for a serial not shown).
supported_entries() {
    awk '
        /^  *\{/ { path = ""; kind = ""; length_ = ""; serial = "-" }
        /"path":/ { path = $0; sub(/^[^:]*: *"/, "", path); sub(/",?$/, "", path); gsub(/\\\\/, "\\", path) }
        /"kind": "/ { kind = $0; sub(/^[^:]*: *"/, "", kind); sub(/",?$/, "", kind) }
        /"report_length":/ { length_ = $0; sub(/^[^:]*: */, "", length_); sub(/,$/, "", length_) }
        /"serial": "/ { serial = $0; sub(/^[^:]*: *"/, "", serial); sub(/",?$/, "", serial) }
        /^  *\}/ { if (kind != "") print kind, length_, path, (serial == "" ? "-" : serial) }
    ' /tmp/tool.out
}

# --- Scenarios ----------------------------------------------------------------------------

# What the backend's identity queries give for the two devices through Wine's HID stack.
scenario_wine_identity() {
    timeout 300 taskset 1 "$WINE" /e2e/transport_windows_tests.exe \
        --gtest_filter='WinHidIdentitySystemTest.*' > /tmp/tool.out 2>&1
    tool_status=$?
    tool_args="transport_windows_tests (identity)"
    tr -d '\r' < /tmp/tool.out | grep -a 'serial "' > /tmp/identity
    sed 's/^/E2E NOTE identity: /' /tmp/identity
    expect_status 0 || return 1
    for serial in FWU-W1 FWU-W2; do
        grep -q "serial \"$serial\"" /tmp/identity || { fail "no serial $serial"; return 1; }
    done
}

# Both devices are listed with their kind and report length, beside Wine's own two.
scenario_wine_list() {
    wine_tool list --json
    expect_status 0 || return 1
    cp /tmp/tool.out /tmp/list.json
    supported_entries > /tmp/entries
    [ "$(grep -c '^Block64 65 ' /tmp/entries)" = 2 ] ||
        { fail "wanted two Block64 entries of length 65, got: $(tr '\n' ';' < /tmp/entries)"; return 1; }
    sed 's/^/E2E NOTE listed: /' /tmp/entries
}

# A whole Block64 download to the first listed device, chosen by its Windows device path:
# that device received the image, the other one nothing.
scenario_wine_flash() {
    path=$(awk 'NR == 1 { print $3 }' /tmp/entries)
    wine_tool flash --device "$path" Z:\\e2e\\image.hex
    expect_status 0 && expect_output "Download successful!" || return 1
    fresh_verdict w1 && fresh_verdict w2 || return 1
    if grep -q ' reports=257 ' /tmp/w1.verdict; then flashed=w1 untouched=w2; else flashed=w2 untouched=w1; fi
    expect_verdict $flashed reports=257 complete=yes image=match error=none &&
        expect_verdict $untouched reports=0
}

# --serial chooses the device the last download left alone (Wine passes the uhid serial
# number, HID_UNIQ, through to HidD_GetSerialNumberString: see wine-identity).
scenario_wine_serial() {
    serial=$(awk 'NR == 2 { print $4 }' /tmp/entries)
    if ! grep -q '"serial":' /tmp/list.json; then
        echo "E2E NOTE this build lists no serial numbers: --serial not tried"
        return 0
    fi
    [ "$serial" != - ] || { fail "the listing shows no serial for the second device"; return 1; }
    # A path that starts with "/" is a file on Windows too (the current drive's root), never
    # an option.
    wine_tool flash --serial "$serial" /e2e/image.bin
    expect_status 0 && expect_output "Download successful!" || return 1
    fresh_verdict w1 && fresh_verdict w2 || return 1
    expect_verdict $untouched serial=$serial reports=257 complete=yes image=match error=none &&
        expect_verdict $flashed reports=257
}

start=$(now_ms)
start_device w1 --kind block64 --serial FWU-W1 --expect /e2e/image.bin &&
    start_device w2 --kind block64 --serial FWU-W2 --expect /e2e/image.bin ||
    { echo "E2E VERDICT FAIL ($detail)"; exit 0; }
# One server for every program: Wine's services and its HID bus start once, and the bus
# finds the devices then.
/usr/lib/wine/wineserver -p
"$WINE" wineboot > /dev/null 2>&1
echo "E2E WINE $(( $(now_ms) - start )) ms (devices plugged in, Wine started)"

run_scenario wine-identity scenario_wine_identity
run_scenario wine-list scenario_wine_list
run_scenario wine-flash-block64 scenario_wine_flash
run_scenario wine-flash-serial scenario_wine_serial
/usr/lib/wine/wineserver -k
if [ "$failed" = 0 ]; then
    echo "E2E VERDICT PASS ($passed scenarios)"
else
    echo "E2E VERDICT FAIL ($failed of $((passed + failed)) scenarios failed)"
fi
echo "E2E TIME $(now_ms) ms in the guest (kernel start to the end of the scenarios)"
