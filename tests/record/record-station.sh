#!/bin/bash
# flash --watch --record against a real PostgreSQL 15 server of its own: every logged unit
# reaches the database under its record_id; a server that is down at the start, that never
# answers, or that is restarted under several stations at once (one of them killed, its log
# pushed afterwards) never stops flashing and loses no record: the database ends up holding
# exactly the union of the logs' rows.
#   record-station.sh PROGRAM SCRATCH-DIR
set -u -o pipefail
. "$(dirname "$0")/test-lib.sh"

# units N GAP: N simulated units, unit i arriving i*GAP ms after the start.
units() {
    local i
    for ((i = 0; i < $1; i++)); do
        printf -- '--simulate\nblock64\n--simulate-fault\n%d:arrive=%d\n--simulate-fault\n%d:serial=SN-%s-%d\n' \
            "$i" $((i * $2)) "$i" "$RANDOM" "$i"
    done
}
# station LOG NAME N GAP [OPTIONS...]: the station, in the foreground; its stderr in NAME.err,
# its stdout in the file OUT names (none without OUT).
station() {
    local log=$1 name=$2 count=$3 gap=$4
    shift 4
    mapfile -t devices < <(units "$count" "$gap")
    timeout 300 "$program" flash "$firmware" --watch --count "$count" --log "$log" \
        --station "$name" "${devices[@]}" "$@" -q > "${OUT:-/dev/null}" 2> "$name.err"
}
# json_end OUT UNITS WANTED: OUT holds UNITS unit lines, then the summary, whose counts and
# record (sent, waiting, whether the database answered, whether an error is told) are WANTED.
json_end() {
    local out=$1 units=$2 wanted=$3 got
    got=$(tail -n 1 "$out" | jq -c '.summary | [.passed, .failed, .stopped, .unlogged,
        .record.sent, .record.waiting, .record.database_answered, (.record.last_error | type)]')
    [ "$(head -n -1 "$out" | jq -s 'map(select(.result == "ok")) | length')" = "$units" ] &&
        [ "$(wc -l < "$out")" = $((units + 1)) ] && [ "$got" = "$wanted" ]
}
# The same, in the background as the process itself ($! is the station's PID), for a kill.
# With UNENDING=1 it waits for one unit more that arrives only after ten minutes, so that it
# is still running when it is killed, however fast or slow the machine is.
station_background() {
    local log=$1 name=$2 count=$3 gap=$4
    shift 4
    mapfile -t devices < <(units "$count" "$gap")
    if [ "${UNENDING:-0}" = 1 ]; then
        devices+=(--simulate block64 --simulate-fault "$count:arrive=600000")
        count=$((count + 1))
    fi
    exec "$program" flash "$firmware" --watch --count "$count" --log "$log" \
        --station "$name" "${devices[@]}" "$@" -q > /dev/null 2> "$name.err"
}
log_ids() { for log in "$@"; do tail -n +2 "$log" | awk -F, '{ print $(NF-1) }'; done | sort; }
db_ids() { pg_sql "SELECT record_id FROM firmware_update.unit_records" | sort; }
expect_union() {  # WHAT LOG...: the database holds exactly the logs' rows, by record_id
    local what=$1
    shift
    if [ "$(log_ids "$@")" = "$(db_ids)" ]; then
        ok "$what: the database holds exactly the logs' $(log_ids "$@" | wc -l) rows"
    else
        fail "$what: the database and the logs differ: $(diff <(log_ids "$@") <(db_ids) | head -5)"
    fi
}

pg_start || { echo "FAIL: the server did not start"; exit 1; }
conn="host=127.0.0.1 port=$PG_PORT user=postgres dbname=postgres connect_timeout=2"
"$program" record init --record "$PG_CONN" > /dev/null || fail "record init"

# Usage errors: --record without --log; a log of the header before record_id.
timeout 300 "$program" flash "$firmware" --watch --record "$conn" --simulate block64 2> err.txt
[ $? = 2 ] && grep -q -- "--record requires --log" err.txt && ok "--record without --log is a usage error" ||
    fail "--record without --log: $(cat err.txt)"
{ printf 'time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,reason,reason_code\n'
  printf '2026-01-31T12:00:00Z,fw.hex,C000,sim0,1-1,SN-1,Block64,ok,257,257,900,,\n'; } > older.csv
station older.csv older 1 0 --record "$conn"
[ $? = 2 ] && grep -q "record push --log older.csv" older.err && ok "an older log with --record points to record push" ||
    fail "an older log with --record: $(cat older.err)"
[ "$(wc -l < older.csv)" = 2 ] && ok "the older log is left as it was" || fail "the older log was written to"

# The database answers: every unit is sent as it is logged.
station up.csv up 6 50 --record "$conn"
[ $? = 0 ] && ok "station with --record: exit 0" || fail "station with --record: $(cat up.err)"
grep -q "every row of the log is in the database (6 sent now)" up.err && ok "the summary says all are sent" ||
    fail "summary: $(cat up.err)"
expect_union "a station with the database up" up.csv
OUT=json-up.out station json-up.csv json-up 3 20 --record "$conn" --json
json_end json-up.out 3 '[3,0,0,0,3,0,true,"null"]' &&
    ok "--json ends with the summary: 3 sent, none waiting, the database answered" ||
    fail "--json with the database up: $(tail -n 1 json-up.out) $(cat json-up.err)"
# What the station knows beyond the log: the file's SHA-256, the tool's version, the host.
wanted="$(sha256sum < "$firmware" | cut -d' ' -f1)|$("$program" --version | cut -d' ' -f2)|$(hostname)"
held=$(pg_sql "SELECT DISTINCT file_sha256 || '|' || tool_version || '|' || host FROM firmware_update.unit_records WHERE station = 'up'")
[ "$held" = "$wanted" ] && ok "the records hold the file's SHA-256, the tool's version and the host" ||
    fail "file_sha256|tool_version|host: '$held', not '$wanted'"

# A signed file: the records hold the signature's state, key and version; unsigned: none.
cp "$firmware" signed.hex
minisign -G -W -p key.pub -s key.sec -f > /dev/null 2>&1 &&
    minisign -S -s key.sec -m signed.hex -t "version:1.2.3" > /dev/null 2>&1 || fail "minisign"
mapfile -t devices < <(units 2 20)
timeout 300 "$program" flash signed.hex --watch --count 2 --log signed.csv --station signed \
    --trusted-key key.pub "${devices[@]}" --record "$conn" -q > /dev/null 2> signed.err ||
    fail "the station with a signed file: $(cat signed.err)"
held=$(pg_sql "SELECT DISTINCT signature_state || '|' || signed_version || '|' || (key_id IS NOT NULL) FROM firmware_update.unit_records WHERE station = 'signed'")
[ "$held" = "good|1.2.3|true" ] && ok "a signed file's records hold good, its key and version 1.2.3" ||
    fail "signature_state|signed_version|key: '$held'"
held=$(pg_sql "SELECT DISTINCT signature_state || '|' || coalesce(signed_version, '-') FROM firmware_update.unit_records WHERE station = 'up'")
[ "$held" = "none|-" ] && ok "an unsigned file's records say none" || fail "unsigned: '$held'"

# The server down at the start: every unit is flashed and logged, the summary says how many
# wait, and the next start sends them first.
as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w stop > /dev/null
station down.csv down 4 20 --record "$conn"
[ $? = 0 ] && [ "$(($(wc -l < down.csv) - 1))" = 4 ] && ok "with the server down, every unit is flashed and logged" ||
    fail "with the server down: $(cat down.err)"
grep -q "record: 4 rows wait in the log down.csv" down.err && ok "the summary says 4 rows wait" ||
    fail "server down, summary: $(cat down.err)"
OUT=json-down.out station json-down.csv json-down 2 20 --record "$conn" --json
json_end json-down.out 2 '[2,0,0,0,0,2,false,"string"]' &&
    ok "--json with the server down: 2 waiting, the database did not answer, and why" ||
    fail "--json with the server down: $(tail -n 1 json-down.out) $(cat json-down.err)"
pg_run || fail "the server did not start again"
"$program" record push --log json-down.csv --record "$conn" > /dev/null || fail "push of json-down.csv"
station down.csv down 1 0 --record "$conn"
grep -q "every row of the log is in the database (5 sent now)" down.err &&
    ok "the next start sends what waited, then its own unit" || fail "the next start: $(cat down.err)"
expect_union "after the server came up" up.csv json-up.csv signed.csv down.csv json-down.csv

# A server that accepts but never answers: flashing goes on, the rows wait.
kill -STOP "$(pg_postmaster)"
station stopped.csv frozen 3 20 --record "$conn"
status=$?
kill -CONT "$(pg_postmaster)"
[ $status = 0 ] && [ "$(($(wc -l < stopped.csv) - 1))" = 3 ] && ok "a server that never answers: every unit flashed" ||
    fail "a server that never answers: exit $status: $(cat frozen.err)"
grep -q "record: 3 rows wait in the log stopped.csv" frozen.err && ok "and its rows wait" ||
    fail "a server that never answers, summary: $(cat frozen.err)"
"$program" record push --log stopped.csv --record "$conn" > /dev/null || fail "push of stopped.csv"

# A station killed mid-unit: `record push` logs the unit as unknown, and sends it.
"$program" flash "$firmware" --watch --log killed.csv --station killed --record "$conn" \
    --simulate block64 --simulate-fault stall=3 --write-timeout 600000 > killed.out 2> killed.err &
pid=$!
for _ in $(seq 1200); do grep -q 'start   port' killed.out && break; sleep 0.05; done
"$program" record push --log killed.csv --record "$conn" > /dev/null 2> push.err
[ $? = 0 ] && grep -q "another station runs on this log" push.err && [ -n "$(ls killed.csv.journal/*.json 2> /dev/null)" ] &&
    ok "push beside the running station leaves its running unit to it" ||
    fail "push beside the running station: $(cat push.err)"
kill -KILL "$pid"
wait "$pid" 2> /dev/null
noted=$(cd killed.csv.journal && ls -- *.json)
"$program" record push --log killed.csv --record "$conn" > /dev/null 2> push.err ||
    fail "push of the killed station's log: $(cat push.err)"
held=$(pg_sql "SELECT result || '|' || reason FROM firmware_update.unit_records WHERE record_id = '${noted%.json}'")
[ "$held" = "unknown|the station stopped while this unit was being flashed" ] &&
    ok "a unit the station was killed on is in the database as unknown" ||
    fail "the killed station's unit: '$held' (journal: '$noted')"
[ ! -e "killed.csv.journal/$noted" ] && ok "and its note is gone" || fail "its note is left: $(ls killed.csv.journal)"
grep -q "1 unit(s) the station stopped while flashing are logged now" push.err &&
    ok "push says so" || fail "push: $(cat push.err)"

# A station with --record killed mid-unit, then started again with --record, twice: the unit
# is logged as unknown under its note's record_id and reaches the database from the station,
# once. What the killed run flashed is not known to the next one: that row holds no file
# SHA-256, signature or tool of the run that logs it (here a run on another file).
"$program" flash "$firmware" --watch --log restart.csv --station restart --record "$conn" \
    --simulate block64 --simulate-fault stall=3 --write-timeout 600000 > restart.out 2> restart.err &
pid=$!
for _ in $(seq 1200); do grep -q 'start   port' restart.out && break; sleep 0.05; done
kill -KILL "$pid"
wait "$pid" 2> /dev/null
noted=$(cd restart.csv.journal && ls -- *.json)
noted=${noted%.json}
[ -n "$noted" ] || fail "the killed station left no note"
cp "$firmware" other.hex
for again in 1 2; do
    mapfile -t devices < <(units 1 0)
    timeout 300 "$program" flash other.hex --watch --count 1 --log restart.csv --station restart \
        "${devices[@]}" --record "$conn" -q > /dev/null 2> restart.err
    status=$?
    held=$(pg_sql "SELECT count(*) || '|' || min(result) || '|' || (bool_and(file_sha256 IS NULL AND signature_state IS NULL AND tool_version IS NULL)) FROM firmware_update.unit_records WHERE record_id = '$noted'")
    [ $status = 0 ] && [ "$held" = "1|unknown|true" ] &&
        [ "$(grep -c ",$noted,[^,]*\$" restart.csv)" = 1 ] &&
        ok "start $again after the kill: the unknown row is in the database once, from the station" ||
        fail "start $again after the kill: exit $status, '$held', log: $(grep -c "$noted" restart.csv): $(cat restart.err)"
done
expect_union "the killed station started again" up.csv json-up.csv signed.csv down.csv \
    json-down.csv stopped.csv killed.csv restart.csv

# Four stations at once while the server is restarted as if it crashed, one of them killed
# mid-run; its log is pushed afterwards.
pids=()
for n in 1 2 3 4; do
    UNENDING=$((n == 4)) station_background "chaos$n.csv" "chaos$n" 60 40 --record "$conn" &
    pids+=($!)
done
for restart in 1 2 3; do
    sleep "0.$((RANDOM % 9 + 1))"
    as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m immediate -w restart \
        -o "-k $PG_DIR -p $PG_PORT -c listen_addresses=127.0.0.1" > /dev/null ||
        fail "restart $restart of the server"
    [ $restart = 2 ] && kill -KILL "${pids[3]}"
done
for n in 0 1 2; do wait "${pids[$n]}" || fail "station chaos$((n + 1)) exit $?: $(cat chaos$((n + 1)).err)"; done
wait "${pids[3]}" 2> /dev/null
[ $? = 137 ] && ok "chaos4 was killed mid-run ($(($(wc -l < chaos4.csv) - 1)) of 60 units logged)" ||
    fail "chaos4 was not killed mid-run"
for n in 1 2 3; do
    if grep -q "every row of the log is in the database" "chaos$n.err"; then
        missing=$(comm -23 <(log_ids "chaos$n.csv") <(db_ids) | wc -l)
        [ "$missing" = 0 ] && ok "chaos$n: every row it said was sent is in" || fail "chaos$n: $missing rows missing"
    else
        "$program" record push --log "chaos$n.csv" --record "$conn" > /dev/null || fail "push of chaos$n.csv"
    fi
done
"$program" record push --log chaos4.csv --record "$conn" > /dev/null
[ $? -le 3 ] || fail "push of the killed station's log"
# The killed station's row may be cut short (and ended by its push, which logs its running
# units after it): only its whole rows count.
sed -i '1! { /[0-9a-f]\{8\}-[0-9a-f-]\{27\},[^,]*$/!d }' chaos4.csv
expect_union "four stations, three crashes of the server, one station killed" \
    up.csv json-up.csv signed.csv down.csv json-down.csv stopped.csv killed.csv restart.csv \
    chaos1.csv chaos2.csv chaos3.csv chaos4.csv
dupes=$(pg_sql "SELECT count(*) - count(DISTINCT (station, serial, time, path)) FROM firmware_update.unit_records")
[ "$dupes" = 0 ] && ok "no unit twice" || fail "$dupes units are held twice"

[ "$failures" -eq 0 ] && echo "record station: all passed" || echo "record station: $failures failed"
exit $((failures > 0))
