#!/bin/bash
# The station under load: 200 simulated units arrive at random times over about 20 s, some
# vanish half-way, fail a write or open late; SIGTERM comes at a random moment. Run with
# three seeds. After each run:
#   - every unit that ended is in the log exactly once, and told on stdout exactly once;
#   - every unit that arrived well before the stop has ended;
#   - reports_sent is what the unit's fault makes it (all of them, K for a unit that
#     vanished after K reports, K-1 for one whose K-th write failed, fewer when stopped);
#   - no line is torn, and the exit status is the documented one (130 when a unit was
#     stopped, else 1 when one failed, else 0).
# Prints, per seed: units, passed, failed, stopped, and the time the station took to stop.
#
# usage: station-soak.sh FIRMWARE-UPDATE SCRATCH-DIR [SEED...]
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 FIRMWARE-UPDATE SCRATCH-DIR [SEED...]" >&2
    exit 2
fi
tool=$(realpath "$1") scratch=$2
shift 2
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
units=200 spread_ms=20000
failures=0
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
printf ':0400000001020304F2\n:00000001FF\n' >fw.hex

fail() { echo "FAIL (seed $seed): $*"; failures=$((failures + 1)); }

for seed in "${seeds[@]}"; do
    RANDOM=$seed
    args=() plan=plan.txt
    : >"$plan"
    for ((i = 0; i < units; i++)); do
        arrive=$(((RANDOM * 32768 + RANDOM) % spread_ms))
        args+=(--simulate block64 --simulate-fault "$i:arrive=$arrive"
               --simulate-fault "$i:pace=$((1 + RANDOM % 3))")
        fault=none value=0
        case $((RANDOM % 10)) in
            0) fault=vanish value=$((1 + RANDOM % 250)) ;;
            1) fault=write value=$((1 + RANDOM % 250)) ;;
            2) fault=locked value=$((200 + RANDOM % 1500)) ;;
        esac
        [ "$fault" = none ] || args+=(--simulate-fault "$i:$fault=$value")
        echo "sim$i $arrive $fault $value" >>"$plan"
    done
    stop_ms=$((3000 + RANDOM % 19000))
    rm -f units.csv
    "$tool" flash fw.hex --watch --json --log units.csv "${args[@]}" >out.txt 2>err.txt &
    pid=$!
    # The units' arrival times count from when the program made them, before the station
    # began its log: the stop is timed from the log's appearance, so that a slow start
    # cannot make units that arrived "well before the stop" arrive after it.
    for _ in $(seq 1200); do [ -s units.csv ] && break; sleep 0.05; done
    sleep "$(printf '%d.%03d' $((stop_ms / 1000)) $((stop_ms % 1000)))"
    sent_at=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    stop_took_ms=$((($(date +%s%N) - sent_at) / 1000000))

    # No torn line: every line ends, every row has its 16 fields (no field here is quoted).
    [ "$(tail -c 1 units.csv | od -An -c | tr -d ' ')" = '\n' ] || fail "the log's last line is torn"
    awk -F, 'NF != 16 { exit 1 }' units.csv || fail "a log line does not have 16 fields"
    # Exactly once in the log, and the same units as told on stdout.
    tail -n +2 units.csv | cut -d, -f4 | sort >logged.txt
    grep -o '"path":"sim[0-9]*"' out.txt | cut -d'"' -f4 | sort >told.txt
    [ -z "$(uniq -d logged.txt)" ] || fail "units logged twice: $(uniq -d logged.txt | tr '\n' ' ')"
    cmp -s logged.txt told.txt || fail "the log and stdout name different units"
    # Nothing lost: a unit that arrived a good while before the stop has ended (a late open
    # can take its lock time on top).
    awk -v stop="$stop_ms" 'NR == FNR { seen[$1] = 1; next }
        { late = ($3 == "locked") ? $4 : 0
          if ($2 + late + 1500 < stop && !($1 in seen)) { print $1; missing = 1 } }
        END { exit missing }' logged.txt "$plan" >lost.txt || fail "units lost: $(tr '\n' ' ' <lost.txt)"
    # Truthful reports_sent.
    awk -F, 'NR == FNR { fault[$1] = $3; value[$1] = $4; next }
        FNR == 1 { next }
        { path = $4; result = $8; sent = $9 + 0; total = $10 + 0; reason = $12
          f = fault[path]; k = value[path] + 0; bad = ""
          if (result == "ok" && (sent != total || f == "vanish" && k < total || f == "write" && k <= total)) bad = "ok"
          if (result == "error" && !(f == "vanish" && sent == k || f == "write" && sent == k - 1)) bad = "error"
          if (result == "interrupted") {
              if (sent == 0 && reason != "stopped before the first report: the device is unchanged") bad = "stop"
              if (sent > 0 && reason != "stopped by user: the device holds a partial image") bad = "stop"
              if (sent >= total || (f == "vanish" || f == "write") && sent >= k) bad = "stop"
          }
          if (result != "ok" && result != "error" && result != "interrupted") bad = result
          if (bad != "") { print path " " result " " sent "/" total " (" f "=" k "): " reason; wrong = 1 } }
        END { exit wrong }' FS=' ' "$plan" FS=, units.csv >untrue.txt ||
        fail "rows that misreport: $(cat untrue.txt)"

    passed=$(grep -c ',ok,' units.csv)
    failed=$(grep -c ',error,' units.csv)
    stopped=$(grep -c ',interrupted,' units.csv)
    expected=0
    ((failed > 0)) && expected=1
    ((stopped > 0)) && expected=130
    [ "$status" -eq "$expected" ] || fail "exit status $status, documented $expected"
    echo "seed $seed: $units units planned, SIGTERM at $((stop_ms / 1000)).$((stop_ms % 1000 / 100)) s;" \
         "ended $(wc -l <logged.txt): $passed passed, $failed failed, $stopped stopped;" \
         "stopped in $stop_took_ms ms; exit $status"
done

[ "$failures" -eq 0 ] && echo "station soak: all passed" || echo "station soak: $failures failed"
exit $((failures > 0))
