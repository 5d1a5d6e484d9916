#!/bin/bash
# The station (flash --watch), its log and convert against what the operating system does to
# them: real signals (SIGTERM, SIGHUP, SIGPIPE from a closed pipe), a real file size limit
# (ulimit -f), a real FIFO and device as the log, and a real full file system (a small
# tmpfs, where the test runs as root).
#
# usage: os-faults.sh FIRMWARE-UPDATE SCRATCH-DIR
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 FIRMWARE-UPDATE SCRATCH-DIR" >&2
    exit 2
fi
tool=$(realpath "$1") scratch=$2
failures=0
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
printf ':0400000001020304F2\n:00000001FF\n' >fw.hex

check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
rows() { tail -n +2 "$1"; }
# Every row's reports_sent agrees with its result and reason: nothing misreported.
truthful() {  # log
    awk -F, 'NR > 1 {
        if ($8 == "ok" && $9 != $10) exit 1
        if ($8 == "interrupted" && $9 == 0 && $12 != "stopped before the first report: the device is unchanged" &&
            $12 != "stopped by user: the device holds a partial image") exit 1
        if ($8 == "interrupted" && $9 > 0 && $12 != "stopped by user: the device holds a partial image") exit 1
    }' "$1"
}
# Waits until FILE holds a line matching PATTERN, however busy the machine is (at most a
# minute, so that a tool that never prints it fails its checks instead of hanging the test).
wait_for() {  # pattern file
    for _ in $(seq 1200); do grep -q -- "$1" "$2" 2>/dev/null && return 0; sleep 0.05; done
    return 1
}
# Waits until FILE holds COUNT lines matching PATTERN, as wait_for does.
wait_for_lines() {  # count pattern file
    for _ in $(seq 1200); do
        [ "$(grep -c -- "$2" "$3" 2>/dev/null)" -ge "$1" ] && return 0
        sleep 0.05
    done
    return 1
}
whole_lines() { [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ]; }

# SIGTERM (systemctl stop) and SIGHUP (a closed terminal) stop the station as Ctrl-C does.
for signal in TERM HUP; do
    rm -f units.csv
    "$tool" flash fw.hex --watch --log units.csv --simulate chunk8 --simulate chunk8 \
        --simulate-fault pace=2 >out.txt 2>err.txt &
    pid=$!
    # Both units started: a signal between the two starts rightly leaves the second unstarted.
    wait_for_lines 2 'start   port' out.txt
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    check "SIG$signal: exit 130 (got $status)" [ "$status" -eq 130 ]
    check "SIG$signal: both units logged as interrupted" \
        [ "$(rows units.csv | grep -c ',interrupted,')" -eq 2 ]
    check "SIG$signal: reports_sent agree with the results" truthful units.csv
    check "SIG$signal: the summary is printed" grep -q '0 passed, 0 failed, 2 stopped' err.txt
done

# Under nohup SIGHUP is ignored, and the tool keeps it so: the kernel's record of the
# station's ignored signals has SIGHUP (bit 1 of SigIgn), and a real hangup does not stop
# the running unit, which passes. (The unit takes 4 s; the hangup follows its start line.)
rm -f units.csv
nohup "$tool" flash fw.hex --watch --log units.csv --count 1 --simulate chunk8 \
    --simulate-fault pace=2 >out.txt 2>err.txt &
pid=$!
wait_for 'start   port' out.txt
ignored=$(awk '/^SigIgn:/ { print $2 }' /proc/$pid/status)
check "nohup: SIGHUP stays ignored (SigIgn $ignored)" [ $((0x$ignored & 1)) -eq 1 ]
kill -HUP "$pid"
wait "$pid"
status=$?
check "nohup: a hangup does not stop the station (exit $status)" [ "$status" -eq 0 ]
check "nohup: the unit passed" grep -q ',sim0,.*,ok,2049,2049,' units.csv

# Started with stdout or stderr closed: the log is not opened as descriptor 1 or 2, so no
# console line lands in it.
for closed in 1 2; do
    rm -f units.csv
    if [ "$closed" = 1 ]; then
        "$tool" flash fw.hex --watch --log units.csv --count 1 --simulate block64 >&- 2>err.txt
    else
        "$tool" flash fw.hex --watch --log units.csv --count 1 --simulate block64 2>&- >out.txt
    fi
    status=$?
    check "fd $closed closed: exit 0 (got $status)" [ "$status" -eq 0 ]
    check "fd $closed closed: the log holds its header and one row only" \
        [ "$(wc -l <units.csv)" -eq 2 ] && grep -q '^time,file,' units.csv
done
check "stderr closed: the console lines went to stdout" grep -q 'Station: fw.hex' out.txt

# A write stalled in its device, with a 10-minute write timeout: Ctrl-C and SIGTERM end it
# all the same, for flash, flash --all and the station, with the unit told as interrupted.
# The tool ends by itself or `timeout` ends it after 60 s (exit 124). The signal may come
# before the stalled write or during it: either way the unit is told as interrupted. SIGINT is restored to
# its default for the child: a background job of a script starts with it ignored.
stalled="--simulate block64 --simulate-fault stall=3 --write-timeout 600000"
for signal in INT TERM; do
    for mode in single all watch; do
        rm -f units.csv
        case $mode in
            single) args="" started=Checksum: told='Download interrupted' ;;
            all) args="--all --simulate block64" started=Checksum: told='sim0: .*Download interrupted' ;;
            watch) args="--watch --log units.csv" started='start   port' told='STOPPED' ;;
        esac
        # shellcheck disable=SC2086
        timeout 60 env --default-signal=INT "$tool" flash fw.hex $args $stalled >out.txt 2>err.txt &
        pid=$!
        wait_for "$started" out.txt
        kill -"$signal" "$(pgrep -P "$pid" || echo "$pid")"
        wait "$pid"
        status=$?
        check "stalled write, $mode, SIG$signal: exit 130 at once (got $status)" [ "$status" -eq 130 ]
        check "stalled write, $mode, SIG$signal: told as interrupted" grep -q "$told" out.txt err.txt
        if [ "$mode" = watch ]; then
            check "stalled write, watch, SIG$signal: logged as interrupted" \
                grep -q ',sim0,.*,interrupted,' units.csv
            check "stalled write, watch, SIG$signal: reports_sent agree with the results" truthful units.csv
        fi
    done
done

# A second Ctrl-C ends the tool at once, once the running unit's line is in the log.
rm -f units.csv
timeout 60 env --default-signal=INT "$tool" flash fw.hex --watch --log units.csv $stalled \
    >out.txt 2>err.txt &
pid=$!
wait_for 'start   port' out.txt
child=$(pgrep -P "$pid")
kill -INT "$child" && kill -INT "$child"
wait "$pid"
status=$?
check "second Ctrl-C: exit 130 (got $status)" [ "$status" -eq 130 ]
check "second Ctrl-C: the unit is logged as interrupted" grep -q ',sim0,.*,interrupted,' units.csv

# SIGKILL mid-unit (or a power cut): the unit's note stays in the journal beside the log, and
# the next start logs it as unknown under the record_id noted, once.
rm -rf units.csv units.csv.journal
"$tool" flash fw.hex --watch --log units.csv $stalled >out.txt 2>err.txt &
pid=$!
wait_for 'start   port' out.txt
kill -KILL "$pid"
wait "$pid" 2>/dev/null
notes() { (cd units.csv.journal && ls -- *.json 2>/dev/null); }
noted=$(notes)
check "killed mid-unit: the unit's note is in the journal" [ "$(echo "$noted" | wc -w)" -eq 1 ]
check "killed mid-unit: nothing is logged yet" [ "$(wc -l <units.csv)" -eq 1 ]
unknown=',sim0,.*,unknown,0,0,0,the station stopped while this unit was being flashed,unknown,'
for run in 1 2; do
    timeout 60 "$tool" flash fw.hex --watch --log units.csv --count 1 --simulate block64 \
        >"out$run.txt" 2>err.txt
    check "killed mid-unit, start $run after: exit 0" [ $? -eq 0 ]
    check "killed mid-unit, start $run after: one unknown row" [ "$(grep -c -- "$unknown" units.csv)" -eq 1 ]
done
check "killed mid-unit: the next start says so" grep -q 'UNKNOWN .*sim0: the station stopped while this unit was being flashed' out1.txt
check "killed mid-unit: the row keeps the noted record_id" \
    [ "$(grep -- "$unknown" units.csv | awk -F, '{ print $(NF-1) }').json" = "$noted" ]
check "killed mid-unit: the journal is empty" [ -z "$(notes)" ]

# A closed stdout (| head -3: the greeting and the two start lines): the station stops as on
# Ctrl-C; the unit that ended is in the log all the same. The first unit's end is the first
# write after head has gone, so it is paced to take a while (2 s) on a busy machine too.
rm -f units.csv
"$tool" flash fw.hex --watch --log units.csv --simulate block64 --simulate chunk8 \
    --simulate-fault 0:pace=8 --simulate-fault 1:pace=4 2>err.txt | head -3 >/dev/null
status=${PIPESTATUS[0]}
check "closed stdout: not killed by SIGPIPE, exit 130 (got $status)" [ "$status" -eq 130 ]
check "closed stdout: the finished unit is logged" grep -q ',sim0,.*,ok,257,257,' units.csv
check "closed stdout: the running unit is logged as interrupted" grep -q ',sim1,.*,interrupted,' units.csv
check "closed stdout: reports_sent agree with the results" truthful units.csv

# flash alone, its progress into a pipe that closes: stopped as on Ctrl-C, and says so.
"$tool" flash fw.hex --simulate chunk8 --simulate-fault pace=1 2>err.txt | head -1 >/dev/null
status=${PIPESTATUS[0]}
check "flash, closed stdout: exit 130 (got $status)" [ "$status" -eq 130 ]
check "flash, closed stdout: tells what the device holds" grep -q 'Download interrupted' err.txt

# A log that reaches the file size limit half-way: no new unit, the running ones finish
# (they are not "stopped by user"), each unit that could not be logged is told with the
# log's error, exit 3, and the file keeps only whole lines.
rm -f units.csv
"$tool" flash fw.hex --watch --log units.csv --count 1 --simulate block64 >/dev/null 2>&1
line=$(tail -n 1 units.csv | wc -c)  # the log grows until one more such line would not fit
while [ $(($(stat -c %s units.csv) + line)) -le 1024 ]; do tail -n 1 units.csv >>units.csv; done
before=$(stat -c %s units.csv)
(
    ulimit -f 1
    exec "$tool" flash fw.hex --watch --log units.csv --json --simulate block64 \
        --simulate chunk8 --simulate-fault 1:pace=1 --simulate-fault 2:arrive=2500 \
        --simulate block64 >full-out.txt 2>full-err.txt
)
status=$?
check "log full: exit 3 (got $status)" [ "$status" -eq 3 ]
check "log full: the file still ends with a whole line" whole_lines units.csv
check "log full: what did not fit was cut back off" [ "$(stat -c %s units.csv)" -eq "$before" ]
check "log full: the running unit finished" grep -q '"path":"sim1".*"result":"ok"' full-out.txt
check "log full: both units that ran are told, each with the log's error" \
    [ "$(grep -c '"log_error":"File too large"' full-out.txt)" -eq 2 ]
check "log full: no unit started after the failure" bash -c "! grep -q '\"path\":\"sim2\"' full-out.txt"
check "log full: stderr names the unlogged units" grep -q 'is not in the log units.csv: File too large' full-err.txt
check "log full: nothing was stopped" bash -c "! grep -q interrupted full-out.txt"
check "log full: the unlogged units stay noted in the journal" [ "$(ls units.csv.journal/*.json | wc -l)" -eq 2 ]

# A firmware file whose name reads as a formula: the log shows it as text.
cp fw.hex '=cmd|calc.hex'
rm -rf units.csv units.csv.journal
"$tool" flash '=cmd|calc.hex' --watch --log units.csv --count 1 --simulate block64 >/dev/null 2>&1
check "a name that begins with '=' is defused in the log" \
    [ "$(rows units.csv | cut -d, -f2)" = "'=cmd|calc.hex" ]

# Only a regular file is a log: a FIFO or a device is refused at once, nothing is flashed.
mkfifo fifo.csv
for log in fifo.csv /dev/null; do
    timeout 10 "$tool" flash fw.hex --watch --log "$log" --count 1 --simulate block64 \
        >out.txt 2>err.txt
    status=$?
    check "log $log: refused with exit 3 (got $status)" [ "$status" -eq 3 ]
    check "log $log: says why" grep -q "cannot write the log $log: it is not a regular file; nothing was flashed" err.txt
done

# convert under a file size limit smaller than the image: it fails with the system's reason
# instead of being killed by SIGXFSZ, the old image stays whole and no temporary file is left.
mkdir -p limited && rm -f limited/*
head -c 16384 /dev/urandom >limited/old.bin
before=$(md5sum <limited/old.bin)
(
    ulimit -f 8
    exec "$tool" convert fw.hex limited/old.bin >/dev/null 2>err.txt
)
status=$?
check "ulimit -f: convert fails with exit 3, not killed (got $status)" [ "$status" -eq 3 ]
check "ulimit -f: says why" grep -q 'limited/old.bin: write error: File too large' err.txt
check "ulimit -f: the old image is whole" [ "$(md5sum <limited/old.bin)" = "$before" ]
check "ulimit -f: nothing is left beside it" [ "$(ls limited)" = old.bin ]

# convert onto a full disk: the old image stays whole, no temporary file is left.
mkdir -p full
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=24k tmpfs full 2>/dev/null; then
    head -c 16384 /dev/urandom >full/old.bin
    before=$(md5sum <full/old.bin)
    "$tool" convert fw.hex full/old.bin >/dev/null 2>err.txt
    status=$?
    check "full disk: convert fails with exit 3 (got $status)" [ "$status" -eq 3 ]
    check "full disk: says why" grep -q 'full/old.bin: write error: No space left on device' err.txt
    check "full disk: the old image is whole" [ "$(md5sum <full/old.bin)" = "$before" ]
    check "full disk: nothing is left beside it" [ "$(ls full)" = old.bin ]
    umount full
else
    echo "skipped: convert onto a full disk (needs root to mount a small tmpfs)"
fi

[ "$failures" -eq 0 ] && echo "OS faults: all passed" || echo "OS faults: $failures failed"
exit $((failures > 0))
