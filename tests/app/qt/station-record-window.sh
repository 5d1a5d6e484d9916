#!/bin/bash
# The station window's record against a PostgreSQL 15 server of its own, down at the start
# and brought up while the window runs (StationRecordWindowTest); then the database holds
# exactly the log's rows, by record_id.
#   station-record-window.sh TEST-PROGRAM FIRMWARE-UPDATE SCRATCH-DIR
set -u -o pipefail
cli=$(readlink -f "$2")
. "$(dirname "$0")/../../record/test-lib.sh" "$1" "$3"

pg_start || { echo "FAIL: the server did not start"; exit 1; }
"$cli" record init --record "$PG_CONN" > /dev/null || { echo "FAIL: record init"; exit 1; }
as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w stop > /dev/null
# What the test runs to bring the server up again, with the same folder and port.
printf 'PG_DIR=%q PG_PORT=%q\n. %q\npg_run\n' "$PG_DIR" "$PG_PORT" "$here/pg-server.sh" > server-up.sh

FWU_TEST_RECORD="host=127.0.0.1 port=$PG_PORT user=postgres dbname=postgres connect_timeout=2" \
FWU_TEST_SERVER_UP="bash $PWD/server-up.sh" FWU_TEST_LOG=$PWD/units.csv \
QT_QPA_PLATFORM=offscreen "$program" || fail "the station window's record"

log_ids=$(tail -n +2 units.csv | awk -F, '{ print $(NF-1) }' | sort)
db_ids=$(pg_sql "SELECT record_id FROM firmware_update.unit_records WHERE station = 'window-station'" | sort)
[ -n "$log_ids" ] && [ "$log_ids" = "$db_ids" ] &&
    ok "the database holds exactly the window's $(echo "$log_ids" | wc -l) logged rows" ||
    fail "the database and the window's log differ: $(diff <(echo "$log_ids") <(echo "$db_ids") | head -5)"
[ "$failures" = 0 ]
