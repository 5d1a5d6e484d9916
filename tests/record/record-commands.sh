#!/bin/bash
# firmware-update record against a real PostgreSQL 15 server of its own (pg-server.sh):
# the schema made twice, logs of both header versions pushed twice, awkward serial numbers
# stored as the unit gave them, a role with no more than the README grants, and the faults a
# station meets: a password in CONNINFO, a wrong password, no schema, a server that accepts
# but never answers, lines of a log that are no unit log rows.
#   record-commands.sh PROGRAM SCRATCH-DIR
set -u -o pipefail
. "$(dirname "$0")/test-lib.sh"

# run ARGS...: the program, its exit status in $status, its output in out.txt / err.txt. A
# hang is a failure after five minutes, far beyond any timeout the program has.
run() { timeout 300 "$program" "$@" > out.txt 2> err.txt; status=$?; }
expect_status() {  # WANTED WHAT
    [ "$status" = "$1" ] && ok "$2: exit $1" ||
        fail "$2: exit $status, not $1 ($(cat err.txt))"
}
expect_in() {  # FILE TEXT WHAT
    grep -qF -- "$2" "$1" && ok "$3" || fail "$3: '$2' is not in $1: $(cat "$1")"
}
# station LOG N [FAULTS...]: N simulated units logged to LOG by the real station (exit 1
# when one of them failed).
station() {
    local log=$1 count=$2 devices=() i
    shift 2
    for ((i = 0; i < count; i++)); do devices+=(--simulate block64); done
    "$program" flash "$firmware" --watch --count "$count" --log "$log" "${devices[@]}" "$@" \
        -q > /dev/null 2>&1
    [ $? -le 1 ] || { fail "the station could not write $log"; return 1; }
}

pg_start || { echo "FAIL: the server did not start"; exit 1; }
conn=$PG_CONN

# A database made by an earlier version of the program (the first schema file alone) is
# upgraded; then the schema is left exactly as it is.
schema=$here/../../station/record/schema
{ cat "$schema/schema-version.sql" "$schema/001-unit-records.sql"
  echo "INSERT INTO firmware_update.schema_version (version) VALUES (1);"; } |
    psql -X -q -v ON_ERROR_STOP=1 "$conn" -1 -f - > /dev/null || fail "the first schema file by hand"
run record init --record "$conn"
expect_status 0 "record init"
expect_in out.txt "upgraded from version 1 to 2" "init upgrades a version 1 database to 2"
# (\restrict lines hold a new random key on every run of pg_dump.)
pg_dump -s "$conn" | grep -v restrict > schema-before.sql
run record init --record "$conn"
expect_status 0 "record init again"
expect_in out.txt "version 2: nothing to change" "the second init changes nothing"
pg_dump -s "$conn" | grep -v restrict > schema-after.sql
cmp -s schema-before.sql schema-after.sql && ok "the schema is the same after the second init" ||
    fail "the second init changed the schema: $(diff schema-before.sql schema-after.sql | head)"
[ "$(pg_sql 'SELECT count(*) FROM firmware_update.schema_version')" = 2 ] &&
    ok "two schema versions noted" || fail "schema_version: $(pg_sql 'TABLE firmware_update.schema_version')"

# A password in CONNINFO is refused before anything is sent, and never printed.
while IFS='|' read -r what connection; do
    for command in "init" "history SN-1" "push --log none.csv"; do
        run record $command --record "$connection"
        expect_status 2 "$what, record $command"
        expect_in err.txt "~/.pgpass" "$what: the message names the password file"
        grep -q hunter2 out.txt err.txt && fail "$what: the password is printed: $(cat err.txt)"
    done
done << 'CASES'
key=value password|host=localhost user=station password=hunter2 dbname=line
URI with user:password|postgresql://station:hunter2@localhost/line
URI with a password parameter|postgresql://station@localhost/line?password=hunter2
a dbname that is a URI|dbname=postgresql://station:hunter2@localhost/line
CASES
run record init --record "postgresql://station:hunter2@[::1/line"
expect_status 2 "an unreadable CONNINFO"
grep -q hunter2 out.txt err.txt && fail "an unreadable CONNINFO is printed, password and all"

# Logs of the current and the oldest header, written by the station, pushed twice: the second
# adds none. The current log's rows name their station; the oldest log's take --station's.
station current.csv 5 --station line1 --simulate-fault 0:serial=SN-1 --simulate-fault 1:serial=SN-2
# (A log that holds nothing but the old header is begun anew, so it gets a row first.)
{ printf 'time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,reason\n'
  printf '2025-01-31T12:00:00Z,fw.hex,C000,/dev/hidraw0,1-1,SN-1,Chunk8,ok,2049,2049,2410,\n'; } > old.csv
station old.csv 3 --simulate-fault 0:serial=SN-1 --simulate-fault 2:write=5
for log in current.csv old.csv; do
    rows=$(($(wc -l < $log) - 1))
    run record push --log $log --record "$conn" --station line1
    expect_status 0 "record push $log"
    expect_in out.txt "$rows of $rows rows in the database ($rows added now, 0 held already)" "$log: every row sent"
    run record push --log $log --record "$conn" --station line1
    expect_status 0 "record push $log again"
    expect_in out.txt "(0 added now, $rows held already)" "$log again: nothing added"
done
[ "$(pg_sql "SELECT count(*) FROM firmware_update.unit_records")" = 9 ] && ok "9 records" ||
    fail "the database holds $(pg_sql 'SELECT count(*) FROM firmware_update.unit_records') records, not 9"
[ "$(pg_sql "SELECT count(*) FROM firmware_update.unit_records WHERE reason_code IS NULL AND station = 'line1'")" = 9 ] &&
    ok "the old log's rows and the passed units have no reason_code" || fail "reason_code of the old log's rows"
row=$(pg_sql "SELECT result, reports_sent, reports_total, reason_code FROM firmware_update.unit_records WHERE result <> 'ok' AND reason_code IS NULL")
[ "$row" = "error|4|257|" ] && ok "a failed unit's counts are integers" || fail "the failed unit: '$row'"
# The same old log from another station is another station's rows.
run record push --log old.csv --record "$conn" --station line2
expect_in out.txt "(4 added now, 0 held already)" "the same log from another station adds its rows"

# history: newest first, in words and as JSON.
run record history SN-1 --record "$conn" --json
expect_status 0 "record history --json"
[ "$(jq length out.txt)" = 5 ] && ok "SN-1 has 5 records" || fail "history of SN-1: $(cat out.txt)"
[ "$(jq -r '[.[].time] == ([.[].time] | sort | reverse)' out.txt)" = true ] &&
    ok "history is newest first" || fail "history order: $(jq -r '.[].time' out.txt)"
run record history NOBODY --record "$conn"
expect_status 0 "history of an unknown serial"
expect_in out.txt "no record of serial NOBODY" "an unknown serial says so"

# Serial numbers with every awkward character, from the device through the log to the
# database, as the device gave them.
serials=("x'); DROP TABLE firmware_update.unit_records; --" 'with "quotes", and commas'
         'Ünïcødé ✓ 序列' $'=1+2\nnext line\tand tab' "back\\slash 'quote'")
faults=()
for i in "${!serials[@]}"; do faults+=(--simulate-fault "$i:serial=${serials[$i]}"); done
station awkward.csv ${#serials[@]} --station "line 'three'" "${faults[@]}"
run record push --log awkward.csv --record "$conn" --station "line 'three'"
expect_status 0 "record push of awkward serial numbers"
for serial in "${serials[@]}"; do
    stored=$(psql -X -A -t "$conn" -v s="$serial" <<< "SELECT count(*) FROM firmware_update.unit_records WHERE serial = :'s' AND station = 'line ''three''';")
    [ "$stored" = 1 ] && ok "serial $(printf %q "$serial") stored as written" ||
        fail "serial $(printf %q "$serial"): $stored rows hold it; held: $(pg_sql "SELECT serial FROM firmware_update.unit_records WHERE station LIKE 'line %'")"
    run record history "$serial" --record "$conn" --json
    [ "$(jq length out.txt)" = 1 ] && ok "history finds $(printf %q "$serial")" ||
        fail "history of $(printf %q "$serial"): $(cat out.txt err.txt)"
done
[ "$(pg_sql "SELECT count(*) FROM firmware_update.unit_records")" = 18 ] && ok "the table is whole" ||
    fail "the table holds $(pg_sql 'SELECT count(*) FROM firmware_update.unit_records') rows, not 18"

# The views.
[ "$(pg_sql "SELECT result FROM firmware_update.unit_latest WHERE serial = 'SN-1'")" = ok ] &&
    ok "unit_latest has SN-1's newest record" || fail "unit_latest: $(pg_sql 'TABLE firmware_update.unit_latest')"
[ "$(pg_sql "SELECT sum(units), sum(passed), sum(failed) FROM firmware_update.station_hourly WHERE station = 'line1'")" = "9|8|1" ] &&
    ok "station_hourly counts line1's units" || fail "station_hourly: $(pg_sql 'TABLE firmware_update.station_hourly')"

# A station's role: USAGE on the schema, INSERT and SELECT on the table, nothing more.
pg_sql "CREATE ROLE station LOGIN PASSWORD 'station-pw';
        GRANT USAGE ON SCHEMA firmware_update TO station;
        GRANT INSERT, SELECT ON firmware_update.unit_records TO station;
        CREATE ROLE reader LOGIN PASSWORD 'reader-pw';
        GRANT USAGE ON SCHEMA firmware_update TO reader;
        GRANT SELECT ON firmware_update.unit_records TO reader;"
printf '*:*:*:station:station-pw\n*:*:*:reader:reader-pw\n*:*:*:wrong:x\n' >> "$PGPASSFILE"
station_conn="host=127.0.0.1 port=$PG_PORT user=station dbname=postgres"
station role.csv 2
run record push --log role.csv --record "$station_conn" --station line4
expect_status 0 "push as the station's role (TCP)"
run record push --log role.csv --record "$station_conn" --station line4
expect_in out.txt "(0 added now, 2 held already)" "the station's role pushes again, adding nothing"
run record status --log role.csv --record "$station_conn" --station line4
expect_status 0 "status as the station's role"
expect_in out.txt "waiting: 0" "status: nothing waits"
run record history SN-1 --record "$station_conn" --json
[ "$status" = 0 ] && [ "$(jq length out.txt)" = 5 ] && ok "history as the station's role" ||
    fail "history as the station's role: $(cat out.txt err.txt)"
run record push --log role.csv --record "host=$PG_DIR port=$PG_PORT user=reader dbname=postgres" --station line5
expect_status 1 "push by a role without INSERT"
expect_in err.txt "INSERT, SELECT on firmware_update.unit_records" "the message names the grants"

# status: what waits of a log that grew after its push.
station role.csv 3
run record status --log role.csv --record "$station_conn" --station line4
expect_in out.txt "waiting: 3" "status counts the rows the database lacks"
run record status --log role.csv
expect_status 0 "status without --record"
expect_in out.txt "5 rows" "status without --record counts the rows"

# A wrong password, a missing schema: exit 1 with the reason, and the advice.
pg_sql "ALTER ROLE station PASSWORD 'changed'"
run record push --log role.csv --record "$station_conn" --station line4
expect_status 1 "a wrong password"
expect_in err.txt "password authentication failed" "the server's reason is told"
expect_in err.txt "PGPASSFILE" "the advice names the password file"
grep -q station-pw out.txt err.txt && fail "the password is printed"
pg_sql "CREATE DATABASE empty"
run record push --log role.csv --record "host=$PG_DIR port=$PG_PORT user=postgres dbname=empty"
expect_status 1 "a database without the schema"
expect_in err.txt "record init" "the advice is record init"
run record history SN-1 --record "host=$PG_DIR port=$PG_PORT user=postgres dbname=empty"
expect_status 1 "history without the schema"

# Lines that are no unit log rows are left out and told; the rest goes in; exit 3.
{ head -n 2 current.csv; echo 'not,a,row'; sed -n 3p current.csv | sed 's/,257,257,/,x,257,/'
  tail -n 1 current.csv | tr -d '\n'; } > damaged.csv
run record push --log damaged.csv --record "$conn" --station line6
expect_status 3 "a log with damaged lines"
expect_in err.txt "damaged.csv: line 3: not a unit log row" "the short line is named"
expect_in err.txt "damaged.csv: line 4: not a unit log row" "the line with a bad count is named"
expect_in err.txt "no line end" "the row cut short is named"
expect_in out.txt "1 of 1 rows" "the good row is sent"
printf 'time,serial\n' > other.csv
run record push --log other.csv --record "$conn"
expect_status 3 "a file that is no unit log"
expect_in err.txt "other.csv: it is not a unit log" "the file is named"

# A server that accepts connections but never answers: a timeout, not a hang.
kill -STOP "$(pg_postmaster)"
run record push --log current.csv --record "$station_conn connect_timeout=2" --station line1
kill -CONT "$(pg_postmaster)"
expect_status 1 "a server that never answers"
expect_in err.txt "did not answer in time" "it is told as a timeout"

# The server gone: cannot connect.
as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w stop > /dev/null
run record status --log current.csv --record "$conn"
expect_status 1 "status with the server down"
expect_in out.txt "does not answer; all 5 rows wait" "status says every row waits"

[ "$failures" -eq 0 ] && echo "record commands: all passed" || echo "record commands: $failures failed"
exit $((failures > 0))
