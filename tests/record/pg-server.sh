# Sourced by the record tests: a PostgreSQL 15 server of the test's own, in a temporary
# folder, on a Unix socket there and on 127.0.0.1 at a free port. initdb refuses to run as
# root, so as root the server runs as the user postgres.
#   pg_start [SERVER OPTIONS...]   makes and starts it; sets PG_DIR, PG_PORT, PG_CONN (the
#                                  superuser over the socket) and PGPASSFILE
#   pg_stop                        stops it and removes the folder (pg_start sets a trap)
#   pg_sql SQL                     runs SQL as the superuser, prints the rows unaligned
pg_bin=/usr/lib/postgresql/15/bin
if [ ! -x "$pg_bin/initdb" ]; then
    echo "skipped: PostgreSQL 15 is not installed (scripts/install-deps --tests)"
    exit 77
fi
PG_SUPER_PASSWORD=super-$RANDOM$RANDOM

as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
pg_postmaster() { head -n 1 "$PG_DIR/data/postmaster.pid"; }

pg_run() {  # starts the made server with the options given to pg_start
    as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 120 \
        -o "-k $PG_DIR -p $PG_PORT -c listen_addresses=127.0.0.1 ${PG_OPTIONS:-}" start > /dev/null
}

pg_start() {
    PG_OPTIONS="$*"
    PG_DIR=$(mktemp -d /tmp/fwu-record-pg.XXXXXX)
    trap pg_stop EXIT
    chmod 755 "$PG_DIR"
    printf '%s\n' "$PG_SUPER_PASSWORD" > "$PG_DIR/pw"
    [ "$(id -u)" = 0 ] && chown -R postgres "$PG_DIR"
    as_pg "$pg_bin/initdb" -D "$PG_DIR/data" -A scram-sha-256 -U postgres --pwfile="$PG_DIR/pw" \
        --locale=C -E UTF8 > "$PG_DIR/initdb.log" 2>&1 || { cat "$PG_DIR/initdb.log"; return 1; }
    export PGPASSFILE=$PG_DIR/client/pgpass
    mkdir -m 700 "$PG_DIR/client"
    printf '*:*:*:postgres:%s\n' "$PG_SUPER_PASSWORD" > "$PGPASSFILE"
    chmod 600 "$PGPASSFILE"
    # Another program may take the free port before the server does: then another one.
    local attempt
    for attempt in 1 2 3 4 5; do
        PG_PORT=$(free_port)
        pg_run && break
        [ "$attempt" = 5 ] && { cat "$PG_DIR/server.log"; return 1; }
    done
    PG_CONN="host=$PG_DIR port=$PG_PORT user=postgres dbname=postgres"
}

pg_stop() {
    [ -n "${PG_DIR:-}" ] || return 0
    if [ -f "$PG_DIR/data/postmaster.pid" ]; then
        kill -CONT "$(pg_postmaster)" 2> /dev/null
        as_pg "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop > /dev/null 2>&1
    fi
    rm -rf "$PG_DIR"
    PG_DIR=
}

pg_sql() { psql -X -q -A -t -v ON_ERROR_STOP=1 "$PG_CONN" -c "$1"; }
