# The end-to-end scenarios and their helpers, sourced by /init (busybox sh). Each scenario
# returns 0 when it passed and otherwise leaves the reason in $detail.
passed=0
failed=0
detail=""
verbose=0
grep -qw fwu_e2e_verbose /proc/cmdline && verbose=1

now_ms() { awk '{ printf "%d\n", $1 * 1000 }' /proc/uptime; }

# wait_for TRIES COMMAND...: runs COMMAND every 50 ms until it succeeds, at most TRIES times.
wait_for() {
    tries=$1
    shift
    while [ "$tries" -gt 0 ]; do
        "$@" && return 0
        usleep 50000
        tries=$((tries - 1))
    done
    return 1
}

fail() {
    detail=$*
    return 1
}

# The node (/dev/hidrawN) of the uhid device named $1.
node_of() {
    for uevent in /sys/class/hidraw/hidraw*/device/uevent; do
        if [ -f "$uevent" ] && grep -qx "HID_NAME=$1" "$uevent"; then
            entry=${uevent#/sys/class/hidraw/}
            echo "/dev/${entry%%/*}"
            return 0
        fi
    done
    return 1
}

node_ready() { node=$(node_of "$1") && [ -c "$node" ]; }
node_gone() { ! node_of "$1" > /dev/null; }
node_of_device() { cat "/tmp/$1.node"; }

# start_device NAME OPTIONS...: a uhid device in the background, real-time on CPU 0 (the
# writer's CPU); waits for its hidraw node and keeps its path in /tmp/NAME.node.
start_device() {
    name=$1
    shift
    uhid-device --name "$name" --verdict "/tmp/$name.verdict" --realtime "$@" \
        > "/tmp/$name.log" 2>&1 &
    echo $! > "/tmp/$name.pid"
    if ! wait_for 200 node_ready "$name"; then
        fail "no hidraw node for $name within 10 s: $(cat "/tmp/$name.log")"
        return 1
    fi
    echo "$node" > "/tmp/$name.node"
}

exited() { [ ! -d "/proc/$1" ] || [ "$(awk '{ print $3 }' "/proc/$1/stat")" = Z ]; }

# stop_device NAME: unplugs the device (SIGTERM makes it write its verdict and exit).
stop_device() {
    pid=$(cat "/tmp/$1.pid")
    kill -TERM "$pid" 2>/dev/null
    wait_for 100 exited "$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -f "/tmp/$1.pid"
}

no_hidraw() { [ -z "$(ls /sys/class/hidraw 2>/dev/null)" ]; }

unplug_all() {
    for pidfile in /tmp/*.pid; do
        [ -f "$pidfile" ] && stop_device "$(basename "$pidfile" .pid)"
    done
    rm -f /tmp/*.node /tmp/*.verdict /tmp/*.log /tmp/tool.out
    wait_for 100 no_hidraw || echo "E2E NOTE hidraw nodes left over: $(ls /sys/class/hidraw)"
}

# expect_verdict NAME WORD...: the device's verdict line holds every WORD (key=value).
expect_verdict() {
    line=$(cat "/tmp/$1.verdict" 2>/dev/null) || { fail "$1 wrote no verdict"; return 1; }
    device=$1
    shift
    for want in "$@"; do
        case " $line " in
            *" $want "*) ;;
            *) fail "$device: wanted $want, got: $line"; return 1 ;;
        esac
    done
}

# tool ARGS...: firmware-update pinned to CPU 0, bounded in time; output in /tmp/tool.out.
tool() {
    timeout 120 taskset 1 firmware-update "$@" > /tmp/tool.out 2>&1
    tool_status=$?
    tool_args=$*
}

last_lines() { tail -n 3 /tmp/tool.out | tr '\n' ' '; }

expect_status() {
    [ "$tool_status" = "$1" ] ||
        fail "firmware-update $tool_args exited $tool_status, not $1: $(last_lines)"
}

expect_output() {
    grep -qF -- "$1" /tmp/tool.out || fail "firmware-update $tool_args printed no '$1': $(last_lines)"
}

# expect_json_field KEY VALUE: some entry of the JSON output has "KEY": "VALUE".
expect_json_field() {
    grep -qE "\"$1\": *\"$2\"" /tmp/tool.out ||
        fail "firmware-update $tool_args printed no \"$1\": \"$2\": $(last_lines)"
}

# run_scenario NAME FUNCTION ARGS...: one result line with the time it took.
run_scenario() {
    scenario=$1
    shift
    detail=""
    start=$(now_ms)
    if "$@"; then
        result=PASS
        passed=$((passed + 1))
    else
        result=FAIL
        failed=$((failed + 1))
    fi
    echo "E2E RESULT $scenario $result $(( $(now_ms) - start )) ms${detail:+ - $detail}"
    if [ $result = FAIL ] || [ $verbose = 1 ]; then
        [ -f /tmp/tool.out ] && sed 's/^/E2E   | /' /tmp/tool.out
        for verdict in /tmp/*.verdict; do
            [ -f "$verdict" ] && sed 's/^/E2E   device: /' "$verdict"
        done
    fi
    unplug_all
}

# --- Scenarios ----------------------------------------------------------------------------

# One download in the framing of kind $1 from file $2; the image the device reassembled
# must equal the file's.
scenario_flash() {
    start_device dev --kind "$1" --expect /e2e/image.bin || return 1
    tool flash "$2"
    stop_device dev
    expect_status 0 && expect_output "Download successful!" &&
        expect_verdict dev complete=yes image=match error=none
}

scenario_list_json() {
    start_device first --kind addressed32 && start_device second --kind chunk8 || return 1
    tool list --json
    expect_status 0 && expect_output "\"$(node_of_device first)\"" &&
        expect_output "\"$(node_of_device second)\"" &&
        expect_output Addressed32 && expect_output Chunk8
}

# Two devices with the same IDs: --device flashes the second; the first receives nothing.
scenario_device_choice() {
    start_device first --kind addressed32 && start_device second --kind addressed32 \
        --expect /e2e/image.bin || return 1
    tool flash --device "$(node_of_device second)" /e2e/image.hex
    stop_device first
    stop_device second
    expect_status 0 && expect_verdict first reports=0 &&
        expect_verdict second complete=yes image=match error=none
}

scenario_flash_all() {
    start_device first --kind block64 --expect /e2e/image.bin &&
        start_device second --kind addressed32 --expect /e2e/image.bin || return 1
    tool flash --all /e2e/image.hex
    stop_device first
    stop_device second
    expect_status 0 && expect_verdict first complete=yes image=match error=none &&
        expect_verdict second complete=yes image=match error=none
}

# The tool waits; the device is plugged in half a second later (hotplug through the real
# kernel: the sysfs entry and the node appear while the tool polls).
scenario_wait() {
    timeout 120 taskset 1 firmware-update flash --wait=30 /e2e/image.hex > /tmp/tool.out 2>&1 &
    tool_pid=$!
    tool_args="flash --wait=30"
    usleep 500000
    start_device dev --kind addressed32 --expect /e2e/image.bin || return 1
    wait "$tool_pid"
    tool_status=$?
    stop_device dev
    expect_status 0 && expect_output "Download successful!" &&
        expect_verdict dev complete=yes image=match error=none
}

# The device unplugs itself after 300 of its 2,049 reports: the tool must fail at once
# with the reason, not hang.
scenario_vanish() {
    start_device dev --kind chunk8 --vanish-after 300 || return 1
    tool flash /e2e/image.hex
    expect_status 1 && expect_output "Download error!" && expect_output "No such device" &&
        expect_verdict dev reports=300 complete=no error=none
}

# A user without access to the node (devtmpfs makes it root's, mode 0600): the tool names
# the device, the system's reason and the udev rule that fixes it.
scenario_cannot_open() {
    echo "root:x:0:0:root:/:/bin/sh" > /etc/passwd
    echo "nobody:x:65534:65534:nobody:/:/bin/sh" >> /etc/passwd
    echo "root:x:0:" > /etc/group
    echo "nogroup:x:65534:" >> /etc/group
    start_device dev --kind chunk8 || return 1
    timeout 120 su nobody -s /bin/sh -c "firmware-update list" > /tmp/tool.out 2>&1
    tool_status=$?
    tool_args="list (as nobody)"
    expect_output "$(node_of_device dev)" && expect_output "Permission denied" &&
        expect_output 70-firmware-update.rules
}

# Each device's serial number (uhid's unique ID) and its port: uhid devices sit on no USB
# port, so the port is empty, not made up.
scenario_list_identity() {
    start_device first --kind block64 --serial FWU-S1 &&
        start_device second --kind block64 --serial FWU-S2 || return 1
    tool list --json
    expect_status 0 && expect_json_field serial FWU-S1 && expect_json_field serial FWU-S2 &&
        expect_json_field port ""
}

# Two units of one kind that differ only by serial number: --serial flashes the second;
# the first receives nothing.
scenario_serial_choice() {
    start_device first --kind chunk8 --serial FWU-S1 &&
        start_device second --kind chunk8 --serial FWU-S2 --expect /e2e/image.bin || return 1
    tool flash /e2e/image.hex --serial FWU-S2
    stop_device first
    stop_device second
    expect_status 0 && expect_output "Download successful!" && expect_verdict first reports=0 &&
        expect_verdict second serial=FWU-S2 complete=yes image=match error=none
}

# The chosen unit is unplugged; while it is away another unit takes its node number, so it
# comes back under a new node. The tool, waiting for its serial number, finds it there.
scenario_serial_replug() {
    start_device unit --kind addressed32 --serial FWU-R1 --replug-delay 3000 \
        --expect /e2e/image.bin || return 1
    old_node=$(node_of_device unit)
    kill -USR1 "$(cat /tmp/unit.pid)"
    wait_for 100 node_gone unit || { fail "unit was not unplugged"; return 1; }
    start_device filler --kind addressed32 --serial FWU-F1 || return 1
    timeout 120 taskset 1 firmware-update flash --wait=20 --serial FWU-R1 /e2e/image.hex \
        > /tmp/tool.out 2>&1 &
    tool_pid=$!
    tool_args="flash --wait=20 --serial FWU-R1"
    wait_for 200 node_ready unit || { fail "unit did not come back"; return 1; }
    new_node=$node
    wait "$tool_pid"
    tool_status=$?
    stop_device unit
    stop_device filler
    [ "$new_node" != "$old_node" ] || { fail "unit came back under its old node $old_node"; return 1; }
    expect_status 0 && expect_output "Download successful!" && expect_verdict filler reports=0 &&
        expect_verdict unit plugs=2 complete=yes image=match error=none
}
