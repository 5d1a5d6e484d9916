# The end-to-end scenarios and their helpers, sourced by /init (busybox sh). Each scenario
# returns 0 when it passed and otherwise leaves the reason in $detail.
passed=0
failed=0
detail=""
verbose=0
grep -qw fwu_e2e_verbose /proc/cmdline && verbose=1

now_ms() { awk '{ printf "%d\n", $1 * 1000 }' /proc/uptime; }

# sleep_until MS: sleeps until now_ms reaches MS (at once when it has).
sleep_until() {
    left=$(( $1 - $(now_ms) ))
    [ "$left" -gt 0 ] && usleep $(( left * 1000 ))
    return 0
}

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

# plug_device NAME OPTIONS...: a uhid device in the background, real-time on CPU 0, without
# waiting for its node (a device that vanishes early may be gone before it is seen).
plug_device() {
    name=$1
    shift
    uhid-device --name "$name" --verdict "/tmp/$name.verdict" --realtime "$@" \
        > "/tmp/$name.log" 2>&1 &
    echo $! > "/tmp/$name.pid"
}

# start_device NAME OPTIONS...: a uhid device in the background, real-time on CPU 0 (the
# writer's CPU); waits for its hidraw node and keeps its path in /tmp/NAME.node.
start_device() {
    plug_device "$@"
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
    rm -f /tmp/*.node /tmp/*.verdict /tmp/*.log /tmp/tool.out /tmp/units.csv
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
        [ -f /tmp/units.csv ] && sed 's/^/E2E   log: /' /tmp/units.csv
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

# A file signed for Chunk8 by the trusted key: a Block64 device is refused and receives
# nothing; a Chunk8 device gets the whole image.
scenario_signed_for() {
    start_device block --kind block64 || return 1
    tool flash /e2e/signed.hex --trusted-key /e2e/maker.pub
    stop_device block
    expect_status 5 && expect_output "is signed for Chunk8, not for Block64 device 0F0D:0055" &&
        expect_verdict block reports=0 || return 1
    start_device chunk --kind chunk8 --expect /e2e/image.bin || return 1
    tool flash /e2e/signed.hex --trusted-key /e2e/maker.pub
    stop_device chunk
    expect_status 0 && expect_verdict chunk complete=yes image=match error=none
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

# The CSV log line of the unit with serial number $1 (the serials here need no quoting).
unit_line() { awk -F, -v serial="$1" 'NR > 1 && $6 == serial' /tmp/units.csv; }

# expect_unit SERIAL RESULT [REPORTS]: the unit's single log line has RESULT and, when
# given, REPORTS reports sent out of REPORTS.
expect_unit() {
    line=$(unit_line "$1")
    [ -n "$line" ] && [ "$(echo "$line" | wc -l)" = 1 ] ||
        { fail "log has no single line for $1: $(tr '\n' ' ' < /tmp/units.csv)"; return 1; }
    echo "$line" | awk -F, -v result="$2" -v reports="$3" '
        $8 != result { exit 1 }
        reports != "" && ($9 != reports || $10 != reports) { exit 1 }' ||
        fail "$1: wanted $2${3:+ with $3 of $3 reports}, got: $line"
}

# verdict_field NAME KEY: a number of the device's verdict (reports, first_ms, last_ms).
verdict_field() { sed -n "s/.* $2=\([0-9]*\) .*/\1/p" "/tmp/$1.verdict"; }

# at_least_reports NAME COUNT: the device, asked for its verdict so far (SIGUSR2), has
# received COUNT reports or more.
at_least_reports() {
    rm -f "/tmp/$1.verdict"
    kill -USR2 "$(cat "/tmp/$1.pid")" 2>/dev/null
    wait_for 40 test -f "/tmp/$1.verdict" || return 1
    [ "$(verdict_field "$1" reports)" -ge "$2" ]
}

# The production station against the real kernel: while `flash --watch --count 3 --log`
# runs, three units are plugged in one after another and found through the kernel's
# hotplug: the first (a long Chunk8 download) half a second after the station started, the
# second when the first has received 300 reports, the third when it has 900. The second
# unplugs itself after 100 reports. Each is plugged as the previous one's download goes on,
# so the downloads overlap (checked from the times of the devices' reports): several
# writers at once on the CPU where every device runs real-time, and none may lose a report
# in uhid's queue, so each unit that passed must have received every report the log counts
# as sent. The log holds a header and one line per unit; the station ends by itself on its
# count with the status of a failed unit.
scenario_station() {
    tool_args="flash /e2e/image.hex --watch --count 3 --log /tmp/units.csv"
    timeout 180 taskset 1 firmware-update $tool_args > /tmp/tool.out 2>&1 &
    tool_pid=$!
    sleep_until $(( $(now_ms) + 500 ))
    start_device first --kind chunk8 --serial FWU-U1 --expect /e2e/image.bin || return 1
    wait_for 400 at_least_reports first 300 || { fail "first: not 300 reports in 20 s"; return 1; }
    plug_device second --kind block64 --serial FWU-U2 --vanish-after 100
    wait_for 400 at_least_reports first 900 || { fail "first: not 900 reports in 20 s"; return 1; }
    start_device third --kind addressed32 --serial FWU-U3 --expect /e2e/image.bin || return 1
    wait "$tool_pid"
    tool_status=$?
    stop_device first
    stop_device third
    stop_device second
    expect_status 1 && expect_output "station ended: 2 passed, 1 failed, 0 stopped" &&
        expect_verdict first complete=yes image=match error=none &&
        expect_verdict third complete=yes image=match error=none &&
        expect_verdict second reports=100 complete=no error=none &&
        expect_overlap && expect_unit_log
}

# The second unit's download began and ended (it vanished) while the first's went on, and
# the third's began before the first's ended.
expect_overlap() {
    first_from=$(verdict_field first first_ms)
    first_to=$(verdict_field first last_ms)
    second_from=$(verdict_field second first_ms)
    second_to=$(verdict_field second last_ms)
    third_from=$(verdict_field third first_ms)
    third_to=$(verdict_field third last_ms)
    echo "E2E NOTE station: reports at first ${first_from}-${first_to} ms," \
        "second ${second_from}-${second_to} ms (vanished), third ${third_from}-${third_to} ms"
    [ "$second_from" -gt "$first_from" ] && [ "$second_to" -lt "$first_to" ] ||
        { fail "the second unit's download did not happen during the first's"; return 1; }
    [ "$third_from" -lt "$first_to" ] ||
        { fail "the third unit's download began after the first's ended"; return 1; }
}

expect_unit_log() {
    [ "$(head -n 1 /tmp/units.csv)" = \
        "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,reason,reason_code,station,record_id,version" ] ||
        { fail "log header: $(head -n 1 /tmp/units.csv)"; return 1; }
    [ "$(wc -l < /tmp/units.csv)" = 4 ] ||
        { fail "log has $(wc -l < /tmp/units.csv) lines, not a header and 3"; return 1; }
    expect_unit FWU-U1 ok "$(verdict_field first reports)" &&
        expect_unit FWU-U3 ok "$(verdict_field third reports)" && expect_unit FWU-U2 error
}
