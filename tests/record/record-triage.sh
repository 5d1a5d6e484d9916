#!/bin/bash
# flash --watch --once and --no-older against a real PostgreSQL 15 server of its own: a unit
# that another station recorded is judged by the database while it answers, and by the
# station's own log while it does not.
#   record-triage.sh PROGRAM SCRATCH-DIR
set -u -o pipefail
. "$(dirname "$0")/test-lib.sh"

# flash FILE LOG NAME SERIAL [OPTIONS...]: one unit with SERIAL; its stderr in NAME.err, its
# per-unit JSON in NAME.json.
flash() {
    local file=$1 log=$2 name=$3 serial=$4
    shift 4
    timeout 300 "$program" flash "$file" --watch --count 1 --log "$log" --station "$name" \
        --trusted-key key.pub --simulate block64 --simulate-fault "serial=$serial" "$@" \
        --json > "$name.json" 2> "$name.err"
}
result_of() { grep -o '"result":"[a-z_]*"' "$1.json" | head -n 1 | cut -d'"' -f4; }
expect() {  # WHAT NAME STATUS RESULT: the station ended with STATUS, its unit with RESULT
    local what=$1 name=$2 status=$3 result=$4 got=$5
    if [ "$got" = "$status" ] && [ "$(result_of "$name")" = "$result" ]; then
        ok "$what: $result, exit $status"
    else
        fail "$what: exit $got, result '$(result_of "$name")', not $status/$result: $(cat "$name.err")"
    fi
}

minisign -G -W -p key.pub -s key.sec -f > /dev/null 2>&1 || fail "minisign -G"
for version in 1.0.0 2.0.0; do
    cp "$firmware" "v$version.hex"
    minisign -S -s key.sec -m "v$version.hex" -t "version:$version" > /dev/null 2>&1 ||
        fail "minisign -S $version"
done
# The same image as the other file: the checksum --once compares is the image's.
printf ':00000001FF\n' > other.hex

pg_start || { echo "FAIL: the server did not start"; exit 1; }
conn="host=127.0.0.1 port=$PG_PORT user=postgres dbname=postgres connect_timeout=2"
"$program" record init --record "$conn" > /dev/null || fail "record init"

# Another station flashes SN-A with version 2.0.0 and sends its record.
flash v2.0.0.hex line1.csv line1 SN-A --record "$conn"
expect "the first station" line1 0 ok $?

# A second station, with a log of its own that knows nothing of SN-A: the database does.
flash v2.0.0.hex line2.csv line2-once SN-A --record "$conn" --once
expect "--once: the database has this file for SN-A" line2-once 0 skipped $?
grep -q '"reports_sent":0' line2-once.json && ok "--once: nothing was written to it" ||
    fail "--once: $(cat line2-once.json)"
flash v1.0.0.hex line2.csv line2-older SN-A --record "$conn" --no-older
expect "--no-older: the database has 2.0.0 for SN-A" line2-older 5 older $?
grep -q "2.0.0" line2-older.json && ok "--no-older: the reason names the newer version" ||
    fail "--no-older reason: $(cat line2-older.json)"
flash v1.0.0.hex line2.csv line2-new SN-B --record "$conn" --no-older --once
expect "a unit the database does not know" line2-new 0 ok $?
held=$(pg_sql "SELECT string_agg(result, ',' ORDER BY time, result) FROM firmware_update.unit_records WHERE station LIKE 'line2%'")
[ "$(echo "$held" | tr ',' '\n' | sort | tr '\n' ,)" = "ok,older,skipped," ] &&
    ok "the skipped and older units are recorded too" || fail "line2's records: '$held'"
held=$(pg_sql "SELECT sum(units) || '|' || sum(passed) || '|' || sum(failed) || '|' || sum(skipped) FROM firmware_update.station_hourly WHERE station LIKE 'line2%'")
[ "$held" = "3|1|1|1" ] && ok "station_hourly counts the skipped unit on its own, the older one as failed" ||
    fail "station_hourly units|passed|failed|skipped: '$held'"

# The database down: the log answers for what this station recorded; what only the
# database knew is no longer known.
as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w stop > /dev/null
flash v2.0.0.hex line1.csv down-once SN-A --record "$conn" --once
expect "--once with the database down: the log has SN-A" down-once 0 skipped $?
flash v1.0.0.hex line1.csv down-older SN-A --record "$conn" --no-older
expect "--no-older with the database down: the log has 2.0.0" down-older 5 older $?
flash v2.0.0.hex fresh.csv down-fresh SN-A --record "$conn" --once
expect "--once with the database down and a log without SN-A" down-fresh 0 ok $?
# Without --record at all: the log alone.
flash v1.0.0.hex line1.csv logonly SN-A --no-older
expect "--no-older without --record: the log has 2.0.0" logonly 5 older $?
pg_run || fail "the server did not start again"

# A server that accepts but never answers: the unit is judged by the log, and not held.
kill -STOP "$(pg_postmaster)"
flash v1.0.0.hex line1.csv frozen SN-A --record "$conn" --no-older
status=$?
kill -CONT "$(pg_postmaster)"
expect "--no-older with a server that never answers" frozen 5 older $status

# The rules' errors: no log; no signed version for --no-older; a log without the version column.
timeout 60 "$program" flash v1.0.0.hex --watch --once --simulate block64 2> err.txt
[ $? = 2 ] && grep -q -- "requires --log" err.txt && ok "--once without --log is a usage error" ||
    fail "--once without --log: $(cat err.txt)"
timeout 60 "$program" flash other.hex --watch --log x.csv --no-older --simulate block64 2> err.txt
[ $? = 5 ] && grep -q -- "--no-older compares versions" err.txt && [ ! -e x.csv ] &&
    ok "--no-older with an unsigned file is refused before anything starts" ||
    fail "--no-older, unsigned: $(cat err.txt)"
{ head -n 1 line1.csv | sed 's/,version$//'; sed -n 2p line1.csv | sed 's/,[^,]*$//'; } > old.csv
timeout 60 "$program" flash v1.0.0.hex --watch --log old.csv --no-older --trusted-key key.pub \
    --simulate block64 2> err.txt
[ $? = 3 ] && grep -q "version column" err.txt && ok "--no-older refuses a log without versions" ||
    fail "--no-older, old log: $(cat err.txt)"

[ "$failures" -eq 0 ] && echo "record triage: all passed" || echo "record triage: $failures failed"
exit $((failures > 0))
