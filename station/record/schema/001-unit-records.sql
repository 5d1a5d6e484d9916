-- The line's record: one row per unit a station finished, whichever station it was.
-- Applied by `firmware-update record init` inside one transaction, once; the version it
-- brings is noted in firmware_update.schema_version. A later change is a new file with
-- the next number, never an edit of this one.

CREATE TABLE firmware_update.unit_records (
    -- Made by the station when the unit ended, or derived from the log's row for a log
    -- without record_id: a station that sends a row twice adds it once.
    record_id       uuid        PRIMARY KEY,
    station         text        NOT NULL,
    -- The unit log's columns, in its order.
    time            timestamptz NOT NULL,
    file            text        NOT NULL,
    checksum        text        NOT NULL,
    path            text        NOT NULL,
    port            text        NOT NULL,
    serial          text        NOT NULL,
    kind            text        NOT NULL,
    result          text        NOT NULL,
    reports_sent    integer     NOT NULL CHECK (reports_sent >= 0),
    reports_total   integer     NOT NULL CHECK (reports_total >= 0),
    duration_ms     bigint      NOT NULL CHECK (duration_ms >= 0),
    reason          text        NOT NULL,
    reason_code     text,       -- null for ok, and in rows of a log begun without it
    -- What the station knew of the file and itself; null for rows from a log.
    file_sha256     text,
    signature_state text,
    key_id          text,
    signed_version  text,
    tool_version    text,
    host            text,
    received_at     timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX unit_records_serial ON firmware_update.unit_records (serial, time DESC);
CREATE INDEX unit_records_time ON firmware_update.unit_records (time);

-- The newest record of every serial number (units without one have no identity to follow).
CREATE VIEW firmware_update.unit_latest AS
    SELECT DISTINCT ON (serial) *
    FROM firmware_update.unit_records
    WHERE serial <> ''
    ORDER BY serial, time DESC, received_at DESC;

-- Units, passed and failed per station and hour (UTC); a unit is failed when its result
-- is anything but ok.
CREATE VIEW firmware_update.station_hourly AS
    SELECT station,
           date_trunc('hour', time AT TIME ZONE 'UTC') AS hour_utc,
           count(*) AS units,
           count(*) FILTER (WHERE result = 'ok') AS passed,
           count(*) FILTER (WHERE result <> 'ok') AS failed
    FROM firmware_update.unit_records
    GROUP BY station, hour_utc;
